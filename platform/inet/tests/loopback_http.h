#pragma once
// A tiny HTTP server on 127.0.0.1 for tests of URL streams: one thread,
// one request per connection, a bounded number of requests, and it stops by
// itself after a while even when nobody stops it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kv::test {

struct HttpRoute {
    std::string target; // as the request line names it: "/a.txt", or an absolute URL through a proxy
    int status;
    std::string body;
    // Sent after the body only once ReleaseHeld is called.
    std::string heldBody;
};

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::vector<HttpRoute> routes, int maxRequests = 16);
    ~LoopbackHttpServer();

    bool Started() const { return m_listener >= 0; }
    uint16_t Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    std::string Proxy() const;
    // Request targets in the order they came.
    std::vector<std::string> Targets();
    void ReleaseHeld();

private:
    void Serve();
    void Answer(int connection);

    std::vector<HttpRoute> m_routes;
    int m_maxRequests;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = true;
    std::vector<std::string> m_targets;
    std::thread m_thread;
};

// A loopback port nothing listens on: connections to it are refused.
uint16_t UnusedLoopbackPort();

} // namespace kv::test
