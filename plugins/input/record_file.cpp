#include "plugins/input/record_file.h"

namespace kv::input {

void WriteRecordTag(IStream* stream)
{
    stream->WriteString(RECORD_FILE_TAG);
}

void WriteRecord(IStream* stream, uint32_t frame, const SInputEvent& event)
{
    stream->WriteInt(int32_t(frame));
    stream->WriteInt(int32_t(uint32_t(event.character) << 16 | uint32_t(event.modifiers) << 8 | (event.type & 0xFF)));
    stream->WriteInt(event.value);
}

SInputEvent RecordedEvent(uint32_t packed, int32_t value)
{
    SInputEvent event{};
    event.type = packed & 0xFF;
    event.modifiers = uint8_t(packed >> 8);
    event.character = uint16_t(packed >> 16);
    event.value = value;
    return event;
}

} // namespace kv::input
