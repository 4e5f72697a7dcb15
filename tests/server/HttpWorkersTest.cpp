// The HTTP layer's handler threads, in-process with handlers the test holds: a handler that
// blocks (as a storage call does) holds back no other connection, even one read by the same
// connection thread; and when every handler thread is busy and the queue in front of them is
// full, a request is answered 503 at once and the server serves again once they are free; a
// request the inline rule names needs no handler thread at all, nor one answered later.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RawConnection.h"
#include "ServerTestSupport.h"
#include "http/HttpServer.h"

namespace server_tests {
namespace {

using realmtap_server::HttpLimits;
using realmtap_server::HttpRequest;
using realmtap_server::HttpServer;
using realmtap_server::PageReply;

// Handlers of the path "/slow" wait here until the test opens it.
class Gate {
public:
    void Pass() {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    bool WaitUntilEntered(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_ >= count; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

class HttpWorkers : public ::testing::Test {
protected:
    void Serve(int handlerThreads, std::size_t queueLength) {
        HttpLimits limits;
        limits.ioThreads = 1;  // every connection on one connection thread
        limits.threads = handlerThreads;
        limits.queueLength = queueLength;
        http_ = std::make_unique<HttpServer>(
            limits,
            [this](const HttpRequest& request) {
                if (request.path == "/slow") {
                    gate_.Pass();
                }
                return PageReply{200, request.path.substr(1)};
            },
            [](const HttpRequest& request) { return request.path == "/inline"; });
        http_->AnswerLater(
            [](const HttpRequest& request) {
                return request.path == "/later" || request.path == "/dropped";
            },
            [this](const HttpRequest& request, realmtap_server::HttpAnswer answer) {
                if (request.path == "/later") {
                    std::lock_guard lock(laterMutex_);
                    later_.push_back(std::move(answer));
                    laterStarted_.notify_all();
                }
            });
        std::string error;
        ASSERT_TRUE(http_->Bind("127.0.0.1", 0, error)) << error;
        runner_ = std::thread([this] { http_->Run(); });
    }
    void TearDown() override {
        gate_.Open();
        later_.clear();  // answered 500 as they go
        if (http_) {
            http_->Stop();
            runner_.join();
        }
    }

    std::unique_ptr<RawConnection> Post(const std::string& path) {
        auto connection = std::make_unique<RawConnection>(http_->port());
        connection->Send("POST " + path +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                         "Content-Length: 0\r\n\r\n");
        return connection;
    }

    // The answers of requests to "/later", kept by the test until it answers them.
    realmtap_server::HttpAnswer WaitForLater() {
        std::unique_lock lock(laterMutex_);
        EXPECT_TRUE(laterStarted_.wait_for(lock, std::chrono::seconds(10),
                                           [&] { return !later_.empty(); }));
        if (later_.empty()) {
            return [](PageReply) {};
        }
        realmtap_server::HttpAnswer answer = std::move(later_.front());
        later_.erase(later_.begin());
        return answer;
    }

    Gate gate_;
    std::mutex laterMutex_;
    std::condition_variable laterStarted_;
    std::vector<realmtap_server::HttpAnswer> later_;
    std::unique_ptr<HttpServer> http_;
    std::thread runner_;
};

TEST_F(HttpWorkers, ABlockedHandlerHoldsBackNoOtherConnection) {
    Serve(2, 16);
    auto slow = Post("/slow");
    ASSERT_TRUE(gate_.WaitUntilEntered(1));
    // Read and answered by the same connection thread while the slow handler still blocks.
    auto fast = Post("/fast");
    const std::string reply = fast->ReadUntilClosed(10);
    EXPECT_EQ(StatusOf(reply), 200) << reply;
    EXPECT_NE(reply.find("\r\n\r\nfast"), std::string::npos) << reply;
    gate_.Open();
    const std::string slowReply = slow->ReadUntilClosed(10);
    EXPECT_EQ(StatusOf(slowReply), 200) << slowReply;
    EXPECT_NE(slowReply.find("\r\n\r\nslow"), std::string::npos) << slowReply;
}

TEST_F(HttpWorkers, AFullQueueAnswers503AtOnceAndTheServerServesAgainAfter) {
    Serve(1, 1);
    auto running = Post("/slow");
    ASSERT_TRUE(gate_.WaitUntilEntered(1));
    // One of these waits in the queue, the other finds it full: which is which depends on the
    // order the two connections are read in.
    std::unique_ptr<RawConnection> waiting[] = {Post("/slow"), Post("/slow")};
    std::string replies[2];
    int refused = -1;
    for (int round = 0; round < 100 && refused < 0; ++round) {
        for (int i = 0; i < 2 && refused < 0; ++i) {
            replies[i] += waiting[i]->ReadUntilClosed(0.1);
            if (waiting[i]->closed()) {
                refused = i;
            }
        }
    }
    // Answered while the handler thread is still held.
    ASSERT_GE(refused, 0) << "no request was refused while the queue was full";
    EXPECT_EQ(StatusOf(replies[refused]), 503) << replies[refused];
    gate_.Open();
    for (auto* connection : {running.get(), waiting[1 - refused].get()}) {
        const std::string reply = connection->ReadUntilClosed(10);
        EXPECT_EQ(StatusOf(reply), 200) << reply;
    }
    const std::string after = Post("/fast")->ReadUntilClosed(10);
    EXPECT_EQ(StatusOf(after), 200) << after;
}

TEST_F(HttpWorkers, AnInlineRequestIsServedWhileEveryHandlerThreadIsHeldAndTheQueueIsFull) {
    Serve(1, 1);
    auto running = Post("/slow");
    ASSERT_TRUE(gate_.WaitUntilEntered(1));
    auto queued = Post("/slow");
    // Queued or refused, the handler threads have no room; the inline request needs none.
    const std::string reply = Post("/inline")->ReadUntilClosed(10);
    EXPECT_EQ(StatusOf(reply), 200) << reply;
    EXPECT_NE(reply.find("\r\n\r\ninline"), std::string::npos) << reply;
    gate_.Open();
    EXPECT_EQ(StatusOf(running->ReadUntilClosed(10)), 200);
}

// A request answered later is started on the connection's thread and answered from another
// one, while every handler thread is held and the queue is full; a second answer is ignored,
// and an answer dropped unsent is still answered, with 500.
TEST_F(HttpWorkers, ARequestAnsweredLaterNeedsNoHandlerThreadAndIsAnsweredOnce) {
    Serve(1, 1);
    auto running = Post("/slow");
    ASSERT_TRUE(gate_.WaitUntilEntered(1));
    auto queued = Post("/slow");
    auto later = Post("/later");
    realmtap_server::HttpAnswer answer = WaitForLater();
    std::thread answerer([&] {
        answer(PageReply{200, "answered"});
        answer(PageReply{500, "twice"});
    });
    answerer.join();
    const std::string reply = later->ReadUntilClosed(10);
    EXPECT_EQ(StatusOf(reply), 200) << reply;
    EXPECT_NE(reply.find("\r\n\r\nanswered"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("twice"), std::string::npos) << reply;
    const std::string dropped = Post("/dropped")->ReadUntilClosed(10);
    EXPECT_EQ(StatusOf(dropped), 500) << dropped;
    gate_.Open();
    EXPECT_EQ(StatusOf(running->ReadUntilClosed(10)), 200);
}

}  // namespace
}  // namespace server_tests
