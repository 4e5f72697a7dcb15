// Clients that do not play by the rules of HTTP: oversized or endless headers, bodies over the
// limit (chunked too), connections that idle or trickle, and more connections than one address
// may hold. Each is refused or dropped within its bound while ordinary clients go on being served.
// The deadlines are set short here so every case takes a few seconds at most; the figures with
// thousands of connections come from bench/server_hostile.sh.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RawConnection.h"
#include "ServerTestSupport.h"

namespace server_tests {
namespace {

using testing_helpers::RealmtapServerProcess;
using Clock = std::chrono::steady_clock;

const std::string kClockHead = "POST /game/GetTime.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";

class HostileClients : public ::testing::TestWithParam<std::string> {
protected:
    // Short deadlines, small limits: every case ends within a few seconds.
    RealmtapServerProcess server_{
        SettingsFor(GetParam(), {{"server_idle_seconds", "1"},
                                 {"server_header_seconds", "2"},
                                 {"server_body_seconds", "2"},
                                 {"server_max_header_bytes", "4096"},
                                 {"server_max_headers", "20"},
                                 {"server_max_body_bytes", "65536"},
                                 {"server_connections_per_address", "40"}})};

    bool ClockIsServed() { return PostPage(server_, "GetTime.php", {}).status == 200; }
};

struct Oversized {
    const char* what;
    std::string request;
    int status;
};

TEST_P(HostileClients, OversizedRequestsAreRefusedWhileTheyStream) {
    const std::string manyHeaders = [] {
        std::string lines;
        for (int i = 0; i < 30; ++i) {
            lines += "X-Field-" + std::to_string(i) + ": a\r\n";
        }
        return lines;
    }();
    const std::vector<Oversized> cases = {
        {"a header block over the limit",
         kClockHead + "X-Big: " + std::string(8192, 'a') + "\r\n\r\n", 431},
        {"a request line over the limit",
         "POST /game/" + std::string(8192, 'a') + ".php HTTP/1.1\r\nHost: x\r\n\r\n", 431},
        {"more header fields than allowed", kClockHead + manyHeaders + "\r\n", 431},
        {"a body announced over the limit", kClockHead + "Content-Length: 70000\r\n\r\n", 413},
        {"a chunked body that grows over the limit",
         kClockHead + "Transfer-Encoding: chunked\r\n\r\n" +
             [] {
                 std::string chunks;
                 for (int i = 0; i < 5; ++i) {
                     chunks += "4000\r\n" + std::string(0x4000, 'b') + "\r\n";
                 }
                 return chunks;
             }(),
         413},
        {"a malformed chunk", kClockHead + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"not HTTP at all", "HELLO THERE\r\n\r\n", 400},
    };
    for (const Oversized& c : cases) {
        RawConnection connection(server_.port());
        ASSERT_TRUE(connection.connected()) << c.what;
        connection.Send(c.request);
        std::string reply = connection.ReadUntilClosed(5);
        EXPECT_EQ(StatusOf(reply), c.status) << c.what << ": " << reply;
        EXPECT_TRUE(connection.closed()) << c.what;
    }
    // An endless header is cut at the limit, not read to its end.
    RawConnection endless(server_.port());
    endless.Send(kClockHead + "X-Endless: ");
    bool refusedMidway = false;
    for (int i = 0; i < 1000 && !refusedMidway; ++i) {
        refusedMidway = !endless.Send(std::string(1024, 'a'));
    }
    EXPECT_TRUE(refusedMidway || StatusOf(endless.ReadUntilClosed(5)) == 431);
    EXPECT_TRUE(ClockIsServed());
}

struct Lingering {
    const char* what;
    std::string first;    // sent on connecting
    std::string trickle;  // sent again every 300 ms
    double boundSeconds;  // the connection is closed by then
};

TEST_P(HostileClients, SlowAndIdleConnectionsAreDroppedWithinTheirDeadline) {
    const std::vector<Lingering> cases = {
        {"a connection that never sends", "", "", 1},
        {"headers trickling a line at a time", kClockHead, "X-Slow: a\r\n", 2},
        {"a body trickling a byte at a time", kClockHead + "Content-Length: 1000\r\n\r\n", "a", 2},
        {"a kept-alive connection left idle", kClockHead + "Content-Length: 0\r\n\r\n", "", 1},
    };
    std::vector<std::thread> clients;
    std::vector<double> closedAfter(cases.size(), -1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        clients.emplace_back([&, i] {
            const Lingering& c = cases[i];
            RawConnection connection(server_.port());
            const auto start = Clock::now();
            connection.Send(c.first);
            while (Clock::now() - start < std::chrono::seconds(6)) {
                connection.ReadUntilClosed(0.3);
                if (connection.closed()) {
                    closedAfter[i] = std::chrono::duration<double>(Clock::now() - start).count();
                    return;
                }
                if (!c.trickle.empty()) {
                    connection.Send(c.trickle);
                }
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The deadline plus the slack of a loaded test machine.
        EXPECT_GE(closedAfter[i], 0) << cases[i].what << ": still open after 6 s";
        EXPECT_LE(closedAfter[i], cases[i].boundSeconds + 2.5) << cases[i].what;
    }
}

TEST_P(HostileClients, OneAddressHoldsNoMoreThanItsCapAndOthersAreServed) {
    // 127.0.0.2 opens 60 connections and sends nothing: 40 are held (the cap), the rest are
    // closed at once; a client on 127.0.0.1 is served all the while.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 60; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server_.port(), "127.0.0.2"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int closed = 0;
    for (auto& connection : idle) {
        connection->ReadUntilClosed(0.001);
        closed += connection->closed() ? 1 : 0;
    }
    EXPECT_EQ(closed, 20);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(ClockIsServed()) << "request " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, HostileClients, ::testing::ValuesIn(Backends()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace server_tests
