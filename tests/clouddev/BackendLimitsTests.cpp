// What the backend refuses to spend memory on: bodies over its limit whatever their encoding,
// bodies of requests whose signature headers already fail, and JSON nested past the client's
// own limit.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "BackendFixture.h"

using namespace CloudDevTest;
using nlohmann::json;

namespace {

/// Resident memory of this process, in bytes.
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

class BackendLimitsTest : public BackendTest {
protected:
    std::string HostLine() const {
        return "Host: 127.0.0.1:" + std::to_string(server->Port()) + "\r\n";
    }

    /// Sends `head` (the request line and headers), then chunks of 1 MiB until `total` bytes
    /// went or the backend stopped taking them, on a thread of its own, while this thread reads
    /// the answer. The answer's status, or -1.
    int SendChunked(const std::string& head, std::size_t total, std::size_t& sent) {
        const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(server->Port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
        timeval timeout{20, 0};
        ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::atomic<std::size_t> progress{0};
        std::thread sender([&] {
            const auto sendAll = [&](const std::string& text) {
                std::size_t at = 0;
                while (at < text.size()) {
                    const ssize_t n =
                        ::send(sock, text.data() + at, text.size() - at, MSG_NOSIGNAL);
                    if (n <= 0) return false;
                    at += static_cast<std::size_t>(n);
                }
                return true;
            };
            if (!sendAll(head)) return;
            const std::string chunk(1024 * 1024, '[');
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
            while (progress < total) {
                if (!sendAll(size) || !sendAll(chunk) || !sendAll("\r\n")) return;
                progress += chunk.size();
            }
            sendAll("0\r\n\r\n");
        });
        std::string answer;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(n));
            if (answer.find("\r\n\r\n") != std::string::npos &&
                answer.find('}') != std::string::npos)
                break;
        }
        ::shutdown(sock, SHUT_RDWR);
        sender.join();
        ::close(sock);
        sent = progress;
        if (answer.rfind("HTTP/1.1 ", 0) != 0) return -1;
        return std::stoi(answer.substr(9, 3));
    }

    /// The head of a chunked POST carrying the signature headers of `signedAs`.
    std::string ChunkedHead(const Signed& signedAs) const {
        std::string head = "POST " + signedAs.target + " HTTP/1.1\r\n" + HostLine();
        for (const auto& [name, value] : signedAs.headers)
            if (name != "Content-Length") head += name + ": " + value + "\r\n";
        return head + "Transfer-Encoding: chunked\r\n\r\n";
    }
};

}  // namespace

TEST_F(BackendLimitsTest, AChunkedUploadOverTheLimitIsRefusedWith413AndMemoryStaysFlat) {
    StartServer();
    const std::size_t before = ResidentBytes();
    std::size_t sent = 0;
    // Signed headers (the body hash cannot match; the limit refuses it first).
    const int status =
        SendChunked(ChunkedHead(Sign("POST", "/logEvent/logEvent", "[]")), 100u << 20, sent);
    EXPECT_EQ(status, 413);
    EXPECT_LT(sent, 40u << 20) << "the backend stopped reading near its 16 MiB limit";
    // The 16 MiB it may hold, with room for a growing buffer (and a sanitizer's quarantine);
    // reading the whole upload would take more than 100 MiB.
    EXPECT_LT(ResidentBytes(), before + (96u << 20));
    // Still serving.
    EXPECT_EQ(Post("/logEvent/logEvent", json::array()).status, 200);
}

TEST_F(BackendLimitsTest, ABodyIsNotReadWhenTheSignatureHeadersFail) {
    StartServer();
    const struct {
        const char* what;
        std::int64_t offsetMs;
        bool dropSignature;
        const char* message;
    } cases[] = {
        {"unsigned", 0, true, "Missing header X-Varnel-Signature"},
        {"stale", -10 * 60 * 1000, false, "Stale timestamp"},
    };
    for (const auto& c : cases) {
        Signed request = Sign("POST", "/logEvent/logEvent", "[]", c.offsetMs);
        if (c.dropSignature) request.headers.erase("X-Varnel-Signature");
        std::size_t sent = 0;
        EXPECT_EQ(SendChunked(ChunkedHead(request), 100u << 20, sent), 401) << c.what;
        EXPECT_LT(sent, 16u << 20) << c.what;
    }
    // A declared length over the limit is refused before any of it is read.
    Signed large = Sign("POST", "/logEvent/logEvent", "[]");
    large.headers.erase("Content-Length");
    std::string head = "POST /logEvent/logEvent HTTP/1.1\r\n" + HostLine();
    for (const auto& [name, value] : large.headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: 104857600\r\n\r\n";
    std::size_t sent = 0;
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server->Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::send(sock, head.data(), head.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(head.size()));
    timeval timeout{10, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    char buffer[4096];
    for (ssize_t n;
         answer.find('}') == std::string::npos && (n = ::recv(sock, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(sock);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 413");
    EXPECT_NE(answer.find("\"timestamp\""), std::string::npos) << answer;
    (void)sent;
}

TEST_F(BackendLimitsTest, AChunkedBodyWhereNoneIsTakenIsRefusedUnread) {
    StartServer();
    std::size_t sent = 0;
    Signed get = Sign("GET", "/application/config?appId=1");
    std::string head = "GET " + get.target + " HTTP/1.1\r\n" + HostLine();
    for (const auto& [name, value] : get.headers) head += name + ": " + value + "\r\n";
    head += "Transfer-Encoding: chunked\r\n\r\n";
    EXPECT_EQ(SendChunked(head, 100u << 20, sent), 400);
    EXPECT_LT(sent, 16u << 20);
}

TEST_F(BackendLimitsTest, JsonNestedPastTheClientsLimitIsA400) {
    StartServer();
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    const Answer answer = Deliver(Sign("POST", "/logEvent/logEvent", deep));
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(answer.json.value("message", "").find("nests deeper than 512 levels"),
              std::string::npos);
    // Within the limit, a list of lists is just a body without records.
    const Answer shallow = Deliver(Sign("POST", "/logEvent/logEvent", "[[[]]]"));
    EXPECT_EQ(shallow.status, 200);
}
