#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/inet/inet.h"

namespace kv::inet {
namespace {

// The few libcurl names used here, with the values of libcurl's public
// interface (option numbers are type base + index, as its documentation
// lists them). No curl header is needed to build.
using CurlCode = int;
constexpr CurlCode CURLE_OK = 0;
constexpr long CURL_GLOBAL_DEFAULT = 3;

constexpr int OPT_LONG = 0, OPT_POINTER = 10000, OPT_FUNCTION = 20000;
constexpr int CURLOPT_WRITEDATA = OPT_POINTER + 1;
constexpr int CURLOPT_URL = OPT_POINTER + 2;
constexpr int CURLOPT_PROXY = OPT_POINTER + 4;
constexpr int CURLOPT_WRITEFUNCTION = OPT_FUNCTION + 11;
constexpr int CURLOPT_USERAGENT = OPT_POINTER + 18;
constexpr int CURLOPT_LOW_SPEED_LIMIT = OPT_LONG + 19;
constexpr int CURLOPT_LOW_SPEED_TIME = OPT_LONG + 20;
constexpr int CURLOPT_HEADERDATA = OPT_POINTER + 29;
constexpr int CURLOPT_FOLLOWLOCATION = OPT_LONG + 52;
constexpr int CURLOPT_MAXREDIRS = OPT_LONG + 68;
constexpr int CURLOPT_HEADERFUNCTION = OPT_FUNCTION + 79;
constexpr int CURLOPT_NOSIGNAL = OPT_LONG + 99;
constexpr int CURLOPT_CONNECTTIMEOUT_MS = OPT_LONG + 156;
constexpr int CURLOPT_PROTOCOLS = OPT_LONG + 181;
constexpr int CURLOPT_REDIR_PROTOCOLS = OPT_LONG + 182;
constexpr long PROTOCOLS_HTTP_FTP = 1 | 2 | 4 | 8; // http, https, ftp, ftps

constexpr int INFO_LONG = 0x200000, INFO_OFF_T = 0x600000;
constexpr int CURLINFO_RESPONSE_CODE = INFO_LONG + 2;
constexpr int CURLINFO_CONTENT_LENGTH_DOWNLOAD_T = INFO_OFF_T + 15;

constexpr int CURLMSG_DONE = 1;
struct CurlMessage {
    int msg;
    void* easy;
    union {
        void* whatever;
        CurlCode result;
    } data;
};

using WriteCallback = size_t (*)(char* data, size_t size, size_t count, void* user);

// Entry points, looked up by name; all must be there.
struct Api {
    CurlCode (*global_init)(long flags);
    void (*global_cleanup)();
    void* (*easy_init)();
    CurlCode (*easy_setopt)(void* easy, int option, ...);
    CurlCode (*easy_getinfo)(void* easy, int info, ...);
    void (*easy_cleanup)(void* easy);
    void* (*multi_init)();
    int (*multi_add_handle)(void* multi, void* easy);
    int (*multi_remove_handle)(void* multi, void* easy);
    int (*multi_perform)(void* multi, int* running);
    int (*multi_poll)(void* multi, void* extra, unsigned count, int timeout, int* ready);
    CurlMessage* (*multi_info_read)(void* multi, int* left);
    int (*multi_cleanup)(void* multi);
};

struct Binding {
    const char* name;
    size_t offset;
};

#define KV_CURL_ENTRY(field) {"curl_" #field, offsetof(Api, field)}
constexpr Binding kEntries[] = {
    KV_CURL_ENTRY(global_init),   KV_CURL_ENTRY(global_cleanup),   KV_CURL_ENTRY(easy_init),
    KV_CURL_ENTRY(easy_setopt),   KV_CURL_ENTRY(easy_getinfo),     KV_CURL_ENTRY(easy_cleanup),
    KV_CURL_ENTRY(multi_init),    KV_CURL_ENTRY(multi_add_handle), KV_CURL_ENTRY(multi_remove_handle),
    KV_CURL_ENTRY(multi_perform), KV_CURL_ENTRY(multi_poll),       KV_CURL_ENTRY(multi_info_read),
    KV_CURL_ENTRY(multi_cleanup),
};
#undef KV_CURL_ENTRY

void* g_library = nullptr;
Api g_api = {};
std::vector<std::string> g_libraryNames = {"libcurl.so.4", "libcurl-gnutls.so.4"};
std::string g_proxy;

// A stalled server ends the transfer instead of blocking the caller
// forever: no connection within 30 s, or less than a byte a second for 30 s.
constexpr long kConnectTimeoutMs = 30000;
constexpr long kStallSeconds = 30;
constexpr int kPollMs = 100;
// Positions of the stream interface are 32-bit.
constexpr size_t kMaxContent = 0x7fffffff;

} // namespace

struct Session {
    std::string agent;
};

struct Url {
    void* easy = nullptr;
    void* multi = nullptr;
    std::vector<uint8_t> received; // everything so far, so that seeks back work
    size_t position = 0;
    bool begun = false; // the response status is final, or body bytes came
    bool done = false;
    CurlCode result = CURLE_OK;
};

namespace {

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* url = static_cast<Url*>(user);
    const size_t bytes = size * count;
    if (bytes > kMaxContent - url->received.size())
        return 0; // libcurl ends the transfer with an error
    url->received.insert(url->received.end(), data, data + bytes);
    url->begun = true;
    return bytes;
}

// The empty line ends a header block; a redirect that is followed or an
// interim answer (1xx) brings another one.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* url = static_cast<Url*>(user);
    const size_t bytes = size * count;
    if ((bytes == 2 && data[0] == '\r') || (bytes == 1 && data[0] == '\n')) {
        long status = 0;
        g_api.easy_getinfo(url->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && (status < 300 || status >= 400))
            url->begun = true;
    }
    return bytes;
}

void Perform(Url& url)
{
    int running = 0;
    g_api.multi_perform(url.multi, &running);
    int left = 0;
    while (CurlMessage* message = g_api.multi_info_read(url.multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy == url.easy) {
            url.done = true;
            url.result = message->data.result;
        }
    }
}

template <class Ready>
void WaitUntil(Url& url, Ready ready)
{
    Perform(url);
    while (!ready() && !url.done) {
        int events = 0;
        g_api.multi_poll(url.multi, nullptr, 0, kPollMs, &events);
        Perform(url);
    }
}

bool Failed(const Url& url)
{
    return url.done && url.result != CURLE_OK;
}

} // namespace

bool Load()
{
    if (g_library)
        return true;
    for (const std::string& name : g_libraryNames) {
        g_library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (g_library)
            break;
    }
    if (!g_library)
        return false;
    for (const Binding& entry : kEntries) {
        void* proc = dlsym(g_library, entry.name);
        if (!proc) {
            Unload();
            return false;
        }
        memcpy(reinterpret_cast<char*>(&g_api) + entry.offset, &proc, sizeof proc);
    }
    if (g_api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        g_api = {};
        Unload();
        return false;
    }
    return true;
}

void Unload()
{
    if (!g_library)
        return;
    if (g_api.global_cleanup)
        g_api.global_cleanup();
    dlclose(g_library);
    g_library = nullptr;
    g_api = {};
}

bool IsLoaded()
{
    return g_library != nullptr;
}

void SetLibraryNames(std::vector<std::string> names)
{
    g_libraryNames = std::move(names);
}

void SetProxy(std::string proxy)
{
    g_proxy = std::move(proxy);
}

Session* OpenSession(const char* agent, uint32_t accessType)
{
    if (!g_library || accessType != ACCESS_DIRECT)
        return nullptr;
    return new Session{agent ? agent : ""};
}

void CloseSession(Session* session)
{
    delete session;
}

Url* OpenUrl(Session* session, const char* address, uint32_t flags)
{
    if (!g_library || !session || !address || !*address)
        return nullptr;
    auto* url = new Url;
    url->easy = g_api.easy_init();
    url->multi = g_api.multi_init();
    if (!url->easy || !url->multi) {
        CloseUrl(url);
        return nullptr;
    }
    void* easy = url->easy;
    g_api.easy_setopt(easy, CURLOPT_URL, address);
    g_api.easy_setopt(easy, CURLOPT_USERAGENT, session->agent.c_str());
    // Direct access: no proxy from the environment either.
    g_api.easy_setopt(easy, CURLOPT_PROXY, g_proxy.c_str());
    g_api.easy_setopt(easy, CURLOPT_PROTOCOLS, PROTOCOLS_HTTP_FTP);
    g_api.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, PROTOCOLS_HTTP_FTP);
    g_api.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    g_api.easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    g_api.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    g_api.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    g_api.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    g_api.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    g_api.easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteCallback(OnBody));
    g_api.easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(url));
    g_api.easy_setopt(easy, CURLOPT_HEADERFUNCTION, WriteCallback(OnHeader));
    g_api.easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<void*>(url));
    // libcurl keeps connections alive and never asks anyone anything, which
    // is what both flags asked of the Windows services.
    (void)flags;
    if (g_api.multi_add_handle(url->multi, easy) != 0) {
        CloseUrl(url);
        return nullptr;
    }

    WaitUntil(*url, [url] { return url->begun; });
    long status = 0;
    g_api.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // The Windows services handed out an error page as if it were the file;
    // here an error answer does not open, so the caller's search goes on.
    if ((!url->begun && Failed(*url)) || status >= 400) {
        CloseUrl(url);
        return nullptr;
    }
    return url;
}

void CloseUrl(Url* url)
{
    if (!url)
        return;
    if (url->multi && url->easy)
        g_api.multi_remove_handle(url->multi, url->easy);
    if (url->easy)
        g_api.easy_cleanup(url->easy);
    if (url->multi)
        g_api.multi_cleanup(url->multi);
    delete url;
}

bool QueryDataAvailable(Url* url, uint32_t& available)
{
    available = 0;
    if (!url)
        return false;
    WaitUntil(*url, [url] { return url->received.size() > url->position; });
    const size_t ahead = url->received.size() > url->position ? url->received.size() - url->position : 0;
    if (ahead == 0 && Failed(*url))
        return false;
    available = uint32_t(std::min(ahead, kMaxContent));
    return true;
}

int64_t SetFilePointer(Url* url, int32_t distance, int32_t origin)
{
    if (!url)
        return -1;
    Perform(*url);
    int64_t end = -1;
    if (url->done && !Failed(*url)) {
        end = int64_t(url->received.size());
    } else {
        int64_t length = -1;
        if (g_api.easy_getinfo(url->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
            end = length;
    }
    int64_t position;
    switch (origin) {
    case 0: position = distance; break;
    case 1: position = int64_t(url->position) + distance; break;
    case 2:
        if (end < 0)
            return -1;
        position = end + distance;
        break;
    default: return -1;
    }
    if (position < 0 || (end >= 0 && position > end) || position > int64_t(kMaxContent))
        return -1;
    url->position = size_t(position);
    return position;
}

bool ReadFile(Url* url, void* destination, uint32_t count, uint32_t& read)
{
    read = 0;
    if (!url || !destination)
        return false;
    const size_t wanted = url->position + count;
    WaitUntil(*url, [url, wanted] { return url->received.size() >= wanted; });
    if (url->position >= url->received.size())
        return !Failed(*url);
    read = uint32_t(std::min<size_t>(count, url->received.size() - url->position));
    memcpy(destination, url->received.data() + url->position, read);
    url->position += read;
    return true;
}

bool WriteFile(Url*, const void*, uint32_t, uint32_t& written)
{
    written = 0;
    return false;
}

} // namespace kv::inet
