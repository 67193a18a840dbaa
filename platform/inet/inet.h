#pragma once
// URL handles in the shape of the Windows internet services, on libcurl
// bound by name at run time. Without libcurl nothing opens. A URL is only
// ever handed to libcurl as data; no shell or other program sees it.

#include <cstdint>
#include <string>
#include <vector>

namespace kv::inet {

// Flags of OpenUrl, numbered as the Windows services number them.
enum UrlFlags : uint32_t {
    FLAG_NO_UI = 0x200,               // never ask the user (authentication, certificates)
    FLAG_KEEP_CONNECTION = 0x400000,  // keep-alive connections
};

// Access type of OpenSession: direct connection, no proxy.
constexpr uint32_t ACCESS_DIRECT = 1;

// Loads the library (the names of SetLibraryNames in order) and looks up
// every entry point; false when none loads or one is missing.
bool Load();
void Unload();
bool IsLoaded();

// Test hooks: the library names Load tries ("libcurl.so.4", then
// "libcurl-gnutls.so.4", unless replaced), and a proxy every request goes
// through (empty: direct), so tests stay on the loopback interface.
void SetLibraryNames(std::vector<std::string> names);
void SetProxy(std::string proxy);

struct Session;
struct Url;

// The root handle: carries the agent and the access type.
Session* OpenSession(const char* agent, uint32_t accessType);
void CloseSession(Session* session);

// Starts the transfer and returns once the response has begun; null when
// the connection fails or the server answers with an error status.
Url* OpenUrl(Session* session, const char* url, uint32_t flags);
void CloseUrl(Url* url);

// Bytes that can be read at once, waiting for the first byte when none has
// arrived; false when the transfer failed and nothing is left.
bool QueryDataAvailable(Url* url, uint32_t& available);
// Origins 0, 1, 2: begin, current, end. The new position, or -1 (a
// position before the start, past a known end, or an end not known yet).
int64_t SetFilePointer(Url* url, int32_t distance, int32_t origin);
// Waits until count bytes arrived or the transfer ended; false when the
// transfer failed and nothing could be read.
bool ReadFile(Url* url, void* destination, uint32_t count, uint32_t& read);
// URL handles are opened for reading: always false.
bool WriteFile(Url* url, const void* source, uint32_t count, uint32_t& written);

} // namespace kv::inet
