/*
 * Makes a memory stream preloaded with test bytes.
 */
#include "engine/image/testing/test_streams.h"

#include "core/module_memory.h"
#include "kv/IMemory.h"

namespace kv::testing {

IStream* NewByteStream(const std::vector<uint8_t>& bytes)
{
    IStream* stream = ModuleMemory()->CreateMemoryStream(uint32_t(bytes.size()), 0, "bytes");
    if (stream && !bytes.empty()) {
        stream->Write(bytes.data(), int32_t(bytes.size()));
        // Writing leaves the position behind the data; without the rewind a loader would start
        // reading at the end.
        stream->Seek(0, STREAM_SEEK_BEGIN);
    }
    return stream;
}

} // namespace kv::testing
