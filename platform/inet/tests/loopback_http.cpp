#include "platform/inet/tests/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace kv::test {
namespace {

constexpr auto kLifetime = std::chrono::seconds(30);
constexpr auto kHoldLimit = std::chrono::seconds(10);
constexpr size_t kMaxRequestHead = 8192;

int ListenOnLoopback(uint16_t& port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

bool SendAll(int connection, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// The request head, read until its empty line, within a bounded size and time.
std::string ReadHead(int connection)
{
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
        pollfd waiting{connection, POLLIN, 0};
        if (poll(&waiting, 1, 2000) <= 0)
            break;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, size_t(n));
    }
    return head;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(std::vector<HttpRoute> routes, int maxRequests)
    : m_routes(std::move(routes)), m_maxRequests(maxRequests)
{
    m_listener = ListenOnLoopback(m_port);
    if (m_listener >= 0)
        m_thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_stop = true;
    ReleaseHeld();
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        close(m_listener);
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string LoopbackHttpServer::Proxy() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> LoopbackHttpServer::Targets()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_targets;
}

void LoopbackHttpServer::ReleaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
    }
    m_released.notify_all();
}

void LoopbackHttpServer::Serve()
{
    const auto end = std::chrono::steady_clock::now() + kLifetime;
    for (int served = 0; served < m_maxRequests && !m_stop && std::chrono::steady_clock::now() < end;) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Answer(connection);
        close(connection);
        ++served;
    }
}

void LoopbackHttpServer::Answer(int connection)
{
    const std::string head = ReadHead(connection);
    const size_t start = head.find(' ');
    const size_t stop = start == std::string::npos ? start : head.find(' ', start + 1);
    if (stop == std::string::npos)
        return;
    const std::string target = head.substr(start + 1, stop - start - 1);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_targets.push_back(target);
    }
    HttpRoute route{target, 404, "missing", ""};
    for (const HttpRoute& candidate : m_routes)
        if (candidate.target == target)
            route = candidate;
    const std::string status = route.status == 200 ? "200 OK" : std::to_string(route.status) + " Error";
    const std::string response = "HTTP/1.1 " + status + "\r\nContent-Length: " +
                                 std::to_string(route.body.size() + route.heldBody.size()) +
                                 "\r\nConnection: close\r\n\r\n" + route.body;
    if (!SendAll(connection, response) || route.heldBody.empty())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_released.wait_for(lock, kHoldLimit, [this] { return !m_held; });
    lock.unlock();
    SendAll(connection, route.heldBody);
}

uint16_t UnusedLoopbackPort()
{
    uint16_t port = 0;
    const int listener = ListenOnLoopback(port);
    if (listener >= 0)
        close(listener);
    return port;
}

} // namespace kv::test
