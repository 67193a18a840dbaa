#pragma once
#include <cstdint>

#include "core/stream.h"

struct ISystem;

namespace kv::inet {
struct Url;
}

namespace kv::core {

// Flags the file system opens URLs with: keep the connection, no user
// interface.
constexpr uint32_t INTERNET_OPEN_FLAGS = 0x400200;

// A read-only stream over a URL. The internet services are bound by name
// when a URL is opened and let go when the last of these streams is gone.
class CInternetStream final : public CStream {
public:
    int32_t GetSize() override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Write(const void* source, int32_t count) override;
    int32_t Read(void* destination, int32_t count) override;
    int32_t CopyTo(IStream* destination, int32_t max) override;
    const void* GetContent() override;
    IStream* Clone() override;

protected:
    // A download's size is what has arrived so far, never where it ends.
    int64_t BytesLeft() override { return -1; }

private:
    friend IStream* CreateInternetHandle(const char*, uint32_t, ISystem*);

    CInternetStream(const char* url, inet::Url* handle, ISystem* errorSink);
    ~CInternetStream() override;

    inet::Url* m_url;
    void* m_content = nullptr;
    int32_t m_contentSize = 0;
    int32_t m_contentStart = 0; // stream position the content was read from
    ISystem* m_errorSink;
};

// Null when the services cannot be bound, the URL does not open or memory
// cannot be had.
IStream* CreateInternetHandle(const char* url, uint32_t flags, ISystem* errorSink);

// For tests: live internet streams, and whether the services are bound.
int32_t LiveInternetStreams();
bool InternetServicesBound();

} // namespace kv::core
