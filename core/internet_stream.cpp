#include "core/internet_stream.h"

#include <algorithm>
#include <cstdlib>

#include "kv/IMemory.h"
#include "platform/inet/inet.h"
#include "platform/os/os.h"

namespace kv::core {
namespace {

// Module-wide binding, used from one thread; only the live count is shared.
struct SInternetBinding {
    bool bound = false;
    bool exitHookSet = false;
    inet::Session* root = nullptr;
};

SInternetBinding g_binding;
os::AtomicCounter g_liveStreams{0};

void Unbind()
{
    if (inet::IsLoaded()) {
        inet::CloseSession(g_binding.root);
        g_binding.root = nullptr;
        inet::Unload();
    }
    g_binding.bound = false;
}

bool Bind()
{
    if (g_binding.bound)
        return true;
    if (!inet::Load())
        return false;
    g_binding.bound = true;
    if (!g_binding.exitHookSet) {
        // Runs when base.kv is unloaded, or at process exit.
        std::atexit(Unbind);
        g_binding.exitHookSet = true;
    }
    return true;
}

inet::Url* OpenUrl(const char* url, uint32_t flags)
{
    if (!Bind())
        return nullptr;
    if (!g_binding.root)
        g_binding.root = inet::OpenSession("DEDUzuZorado", inet::ACCESS_DIRECT);
    return g_binding.root ? inet::OpenUrl(g_binding.root, url, flags) : nullptr;
}

// A buffer that is not there or a negative count fails, an empty transfer
// gives 0 without asking the services, as WinInet's callers expect.
template <class Call>
int32_t Transfer(const void* buffer, int32_t count, Call call)
{
    if (!buffer || count < 0)
        return -1;
    if (count == 0)
        return 0;
    uint32_t done = 0;
    return call(uint32_t(count), done) ? int32_t(done) : -1;
}

} // namespace

IStream* CreateInternetHandle(const char* url, uint32_t flags, ISystem* errorSink)
{
    if (!url || !*url)
        return nullptr;
    inet::Url* handle = OpenUrl(url, flags);
    CInternetStream* stream = handle ? new CInternetStream(url, handle, errorSink) : nullptr;
    if (!stream) {
        inet::CloseUrl(handle);
        // Bound only while streams live, also after an open that failed.
        if (g_liveStreams == 0)
            Unbind();
    }
    return stream;
}

int32_t LiveInternetStreams()
{
    return g_liveStreams.load();
}

bool InternetServicesBound()
{
    return g_binding.bound;
}

CInternetStream::CInternetStream(const char* url, inet::Url* handle, ISystem* errorSink)
    : CStream(url), m_url(handle), m_errorSink(errorSink)
{
    ++g_liveStreams;
}

CInternetStream::~CInternetStream()
{
    ModuleMemory()->Free(m_content);
    inet::CloseUrl(m_url);
    if (--g_liveStreams == 0)
        Unbind();
}

int32_t CInternetStream::GetSize()
{
    if (m_content)
        return m_contentSize;
    uint32_t available = 0;
    return inet::QueryDataAvailable(m_url, available) ? int32_t(available) : 0;
}

int32_t CInternetStream::Seek(int32_t offset, int32_t origin)
{
    if (origin < STREAM_SEEK_BEGIN || origin > STREAM_SEEK_END)
        return -1;
    return int32_t(inet::SetFilePointer(m_url, offset, origin));
}

int32_t CInternetStream::Write(const void* source, int32_t count)
{
    return Transfer(source, count,
                    [&](uint32_t n, uint32_t& written) { return inet::WriteFile(m_url, source, n, written); });
}

int32_t CInternetStream::Read(void* destination, int32_t count)
{
    return Transfer(destination, count,
                    [&](uint32_t n, uint32_t& read) { return inet::ReadFile(m_url, destination, n, read); });
}

int32_t CInternetStream::CopyTo(IStream* destination, int32_t max)
{
    if (!destination || max <= 0)
        return -1;
    // Copies from where the caller stands and leaves the position there, as
    // the file stream does, even when the content is read only now.
    const int32_t position = Seek(0, STREAM_SEEK_CURRENT);
    const auto* content = static_cast<const uint8_t*>(GetContent());
    if (!content || position < 0)
        return -1;
    Seek(position, STREAM_SEEK_BEGIN);
    // The content holds the bytes from where it was read; a position outside
    // them leaves nothing to copy.
    const int64_t offset = int64_t(position) - m_contentStart;
    const int64_t n = std::min<int64_t>(std::clamp<int64_t>(m_contentSize - offset, 0, m_contentSize), max);
    if (n == 0)
        return 0;
    return destination->Write(content + offset, int32_t(n));
}

const void* CInternetStream::GetContent()
{
    if (m_content)
        return m_content;
    const int32_t size = GetSize();
    const int32_t start = Seek(0, STREAM_SEEK_CURRENT);
    // One byte more than the size, so that an empty answer still has a buffer.
    void* buffer = ModuleMemory()->Alloc(uint32_t(size) + 1);
    if (!buffer)
        return nullptr;
    const int32_t read = size > 0 ? Read(buffer, size) : 0;
    if (read < 0) {
        ModuleMemory()->Free(buffer);
        return nullptr;
    }
    m_content = buffer;
    m_contentSize = read;
    m_contentStart = std::max(start, 0);
    return m_content;
}

IStream* CInternetStream::Clone()
{
    return nullptr;
}

} // namespace kv::core
