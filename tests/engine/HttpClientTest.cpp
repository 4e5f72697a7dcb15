/*
 * Runs the HTTP client against a loopback server, a fake transport with a scripted handler, and a
 * transport that blocks until it is cancelled. A request passes from Send or SendImmediate to a
 * transport on another thread, and its completion then waits in the main-thread queue until
 * DrainMainThreadQueue runs it. Most tests therefore keep one order: send, WaitIdle, drain, then
 * inspect the recorded deliveries. The shutdown tests replace WaitIdle with destroying the client
 * or leaving the process, and check that transfers in progress end with the cancel error.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Http.h"
#include "engine/HttpFake.h"
#include "engine/MainThreadQueue.h"
#include "helpers/LoopbackServer.h"

namespace {

using testing_helpers::Gate;
using testing_helpers::LoopbackServer;
using testing_helpers::RefusingPort;

// One run of a completion callback. The thread id is taken inside the callback, so a test can
// prove that it ran on the draining thread and not on a worker.
struct Delivery {
    engine::HttpResponse response;
    std::thread::id thread;
};

// Holds every transfer until the client cancels it, as a transfer to a silent server would be
// held. The bound on the wait only keeps a client that never cancels from hanging the run.
class HeldTransport : public engine::HttpTransport {
public:
    // With announce set, the end of a transfer is also printed to stderr. The exit test needs that
    // because its transfer runs in a child process, whose memory the parent cannot inspect.
    explicit HeldTransport(bool announce = false) : announce_(announce) {}

    engine::HttpResponse Perform(const engine::HttpRequest& request,
                                 const engine::HttpTimeouts&) override {
        std::unique_lock lock(mutex_);
        performed_.push_back(request.tag);
        // Wakes WaitStarted. The waiter can proceed once the wait below gives up the mutex, so a
        // started transfer is already listed and about to block.
        changed_.notify_all();
        // The wait releases the mutex while it sleeps, which lets Cancel take it. The predicate
        // also covers a cancel that came before the wait began. After ten seconds without one it
        // yields false, and the different error text makes the tests fail.
        bool cancelled =
            changed_.wait_for(lock, std::chrono::seconds(10), [this] { return cancelled_; });
        engine::HttpResponse response;
        response.error = cancelled ? engine::kHttpCancelled : "never cancelled";
        if (announce_) {
            std::fprintf(stderr, "transfer %s ended: %s\n", request.tag.c_str(),
                         response.error.c_str());
        }
        return response;
    }

    // The flag is not cleared again, so a transfer started on this object after a cancel returns
    // at once with the cancel error.
    void Cancel() override {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        // Several transfers can be blocked at the same time, one queued and one immediate, so
        // waking a single waiter would not be enough.
        changed_.notify_all();
    }

    // Counts transfers that have entered Perform, finished or not. The list only grows, so a count
    // once reached stays reached.
    void WaitStarted(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return performed_.size() >= count; });
    }

    // Returns a copy made under the lock, which the caller may sort without disturbing the record.
    std::vector<std::string> Performed() {
        std::lock_guard lock(mutex_);
        return performed_;
    }

private:
    const bool announce_;
    // Guards cancelled_ and performed_, which the test thread and the transfer threads share.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false;
    std::vector<std::string> performed_;
};

// Keeps what the callbacks deliver. The vector has no lock: callbacks are expected to run inside a
// drain on the test's own thread, and the tests check exactly that.
class HttpClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        gate_.Open();  // a held handler must finish before the server can stop
        // Callbacks from Record hold a pointer to this fixture. Any that a test left in the queue
        // by stopping early must run now, while the fixture still exists, and not in a later
        // test's drain.
        engine::DrainMainThreadQueue();
    }

    // Each callback appends to the same vector, so the order of deliveries_ is the order in which
    // the drain ran the completions.
    engine::HttpCallback Record() {
        return [this](const engine::HttpResponse& response) {
            deliveries_.push_back(Delivery{response, std::this_thread::get_id()});
        };
    }

    // Fills in the address, method and body. The tag, headers and user text stay at their defaults
    // until a test sets them.
    static engine::HttpRequest Request(std::string url, engine::HttpMethod method,
                                       std::string body = {}) {
        engine::HttpRequest request;
        request.url = std::move(url);
        request.method = method;
        request.body = std::move(body);
        return request;
    }

    Gate gate_;
    std::vector<Delivery> deliveries_;
};

TEST_F(HttpClientTest, ReplyIsDeliveredOnlyWhenTheMainThreadDrains) {
    LoopbackServer server;
    std::string seenBody, seenType, seenHeader;
    server.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        seenBody = req.body;
        seenType = req.get_header_value("Content-Type");
        seenHeader = req.get_header_value("X-Probe");
        res.status = 201;
        // The explicit length 6 keeps the zero byte and the three letters after it; built from the
        // bare literal, the string would end after "re". The same bytes must come back in the
        // response body below.
        res.set_content(std::string("re\0ply", 6), "text/plain");
    });
    server.Start();

    engine::HttpClient client;
    auto request = Request(server.Url("/echo"), engine::HttpMethod::Post, "a=1&b=%2b");
    request.headers = {"X-Probe: yes"};
    request.tag = "7";
    request.userText = "getCurrentTime";
    client.Send(request, Record());
    client.WaitIdle();

    EXPECT_TRUE(deliveries_.empty()) << "a completion ran before the main thread drained";
    engine::DrainMainThreadQueue();
    ASSERT_EQ(deliveries_.size(), 1u);
    const auto& delivery = deliveries_[0];
    // The callback ran inside the drain call above, on this thread.
    EXPECT_EQ(delivery.thread, std::this_thread::get_id());
    EXPECT_TRUE(delivery.response.Answered());
    EXPECT_EQ(delivery.response.status, 201);
    EXPECT_EQ(delivery.response.body, std::string("re\0ply", 6));
    EXPECT_EQ(delivery.response.tag, "7");
    EXPECT_EQ(delivery.response.userText, "getCurrentTime");
    // The body reaches the server byte for byte: "%2b" is neither decoded to a plus sign nor
    // escaped a second time.
    EXPECT_EQ(seenBody, "a=1&b=%2b");
    // The request names no content type, so this is what gets sent for a POST body by default.
    EXPECT_EQ(seenType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seenHeader, "yes");
}

TEST_F(HttpClientTest, RequestsCompleteInSendingOrderWithTheirOwnStatus) {
    LoopbackServer server;
    server.server().Get(R"(/status/(\d+))",
                        [](const httplib::Request& req, httplib::Response& res) {
                            // The digits in the path choose the reply: "/status/404" answers with
                            // status 404 and body "body404", so a mix-up between requests would
                            // show in the status, the tag or the body.
                            res.status = std::stoi(req.matches[1]);
                            res.set_content("body" + std::string(req.matches[1]), "text/plain");
                        });
    server.Start();

    engine::HttpClient client;
    for (const char* status : {"200", "404", "500"}) {
        auto request =
            Request(server.Url(std::string("/status/") + status), engine::HttpMethod::Get);
        request.tag = status;
        client.Send(request, Record());
    }
    client.WaitIdle();
    engine::DrainMainThreadQueue();
    ASSERT_EQ(deliveries_.size(), 3u);
    const long expected[] = {200, 404, 500};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(deliveries_[i].response.status, expected[i]);
        EXPECT_EQ(deliveries_[i].response.tag, std::to_string(expected[i]));
        EXPECT_EQ(deliveries_[i].response.body, "body" + std::to_string(expected[i]));
        // A 404 or a 500 is still an answer from the server. The error text is for transfers that
        // got none.
        EXPECT_TRUE(deliveries_[i].response.error.empty());
    }
}

// A failed connection still completes through the same queue and callback. It is told apart by
// status 0 and a non-empty error, and it keeps its tag so the caller can match it.
TEST_F(HttpClientTest, RefusedConnectionReachesTheCallbackWithAnError) {
    RefusingPort port;
    engine::HttpClient client;
    auto request = Request(port.Url("/x"), engine::HttpMethod::Post, "data");
    request.tag = "3";
    client.Send(request, Record());
    client.WaitIdle();
    engine::DrainMainThreadQueue();
    ASSERT_EQ(deliveries_.size(), 1u);
    EXPECT_FALSE(deliveries_[0].response.Answered());
    EXPECT_EQ(deliveries_[0].response.status, 0);
    EXPECT_FALSE(deliveries_[0].response.error.empty());
    EXPECT_EQ(deliveries_[0].response.tag, "3");
    EXPECT_EQ(deliveries_[0].thread, std::this_thread::get_id());
}

TEST_F(HttpClientTest, ReplyThatNeverComesFailsAtTheTotalTimeout) {
    LoopbackServer server;
    server.server().Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
        gate_.Wait();
        res.set_content("late", "text/plain");
    });
    server.Start();

    engine::HttpClient client;
    // Connecting to the loopback server is quick, so the 200 ms limit on the whole transfer is the
    // one that ends this request.
    client.SetTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(200)});
    client.Send(Request(server.Url("/hang"), engine::HttpMethod::Get), Record());
    // Returns although the handler is still blocked on the gate, because the time-out has ended
    // the client's side.
    client.WaitIdle();
    engine::DrainMainThreadQueue();
    ASSERT_EQ(deliveries_.size(), 1u);
    EXPECT_FALSE(deliveries_[0].response.Answered());
    EXPECT_TRUE(deliveries_[0].response.body.empty());
    // Leaving out the first letter accepts both "Timed out" and "timed out".
    EXPECT_NE(deliveries_[0].response.error.find("imed out"), std::string::npos)
        << deliveries_[0].response.error;
    // The handler has to return before the server, a local of this test, is destroyed at the end
    // of the body.
    gate_.Open();
}

// Both limits must be positive, and connecting may not be allowed longer than the whole transfer.
TEST_F(HttpClientTest, DefaultTimeoutsAreBounded) {
    engine::HttpTimeouts timeouts =
        engine::HttpClient(std::make_shared<engine::FakeHttpTransport>()).GetTimeouts();
    EXPECT_GT(timeouts.connect.count(), 0);
    EXPECT_GT(timeouts.total.count(), 0);
    EXPECT_LE(timeouts.connect, timeouts.total);
}

TEST_F(HttpClientTest, FakeTransportRecordsRequestsAndAnswersOnTheMainThread) {
    auto fake = std::make_shared<engine::FakeHttpTransport>();
    engine::HttpClient client(fake);

    auto first = Request("http://fake/a", engine::HttpMethod::Post, "x=1");
    first.tag = "1";
    client.Send(first, Record());  // no handler yet: fails with an error
    // The first request must have met the fake before a handler is installed; otherwise it could
    // be answered by the handler instead of failing.
    client.WaitIdle();
    fake->SetHandler([](const engine::HttpRequest& request) {
        return engine::FakeHttpTransport::Reply(200, "echo:" + request.body);
    });
    auto second = Request("http://fake/b", engine::HttpMethod::Post, "y=2");
    second.tag = "2";
    client.Send(second, Record());
    client.WaitIdle();
    EXPECT_TRUE(deliveries_.empty());

    engine::DrainMainThreadQueue();
    ASSERT_EQ(deliveries_.size(), 2u);
    EXPECT_EQ(deliveries_[0].response.error, "no fake reply");
    EXPECT_EQ(deliveries_[0].response.tag, "1");
    EXPECT_EQ(deliveries_[1].response.status, 200);
    EXPECT_EQ(deliveries_[1].response.body, "echo:y=2");
    EXPECT_EQ(deliveries_[1].response.tag, "2");
    // The fake also keeps the request it had no reply for, so both are listed, in sending order.
    auto requests = fake->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url, "http://fake/a");
    EXPECT_EQ(requests[1].body, "y=2");
}

// A client that goes away with work in hand still ends every request exactly once: the transfers
// in progress (queued and immediate) are cut short and the queued ones are not sent, all with the
// cancel error.
TEST_F(HttpClientTest, DestroyedClientEndsEveryRequestOnceWithTheCancelError) {
    auto held = std::make_shared<HeldTransport>();
    {
        engine::HttpClient client(held);
        // Tag 4 goes out immediately and the other three join the queue, where 1 is performed
        // first and holds back 2 and 3.
        for (const char* tag : {"1", "2", "3", "4"}) {
            auto request = Request("http://held/" + std::string(tag), engine::HttpMethod::Post);
            request.tag = tag;
            request.userText = std::string("call") + tag;
            if (request.tag == "4") {
                client.SendImmediate(request, Record());
            } else {
                client.Send(request, Record());
            }
        }
        // Waits until 1 and 4 are both inside Perform. Without this the client could be destroyed
        // before either had started, and the list of performed transfers would vary from run to
        // run.
        held->WaitStarted(2);
    }
    EXPECT_TRUE(deliveries_.empty()) << "a completion ran before the main thread drained";
    // The client is already gone here. Its completions outlive it in the main-thread queue.
    engine::DrainMainThreadQueue();
    auto performed = held->Performed();
    // The queued and the immediate transfer may start in either order, so the tags are sorted
    // before comparing.
    std::sort(performed.begin(), performed.end());
    EXPECT_EQ(performed, (std::vector<std::string>{"1", "4"}));
    ASSERT_EQ(deliveries_.size(), 4u);
    std::vector<std::string> queued;
    for (const auto& delivery : deliveries_) {
        const std::string& tag = delivery.response.tag;
        EXPECT_EQ(delivery.response.userText, "call" + tag);
        EXPECT_EQ(delivery.response.error, engine::kHttpCancelled) << tag;
        EXPECT_FALSE(delivery.response.Answered());
        EXPECT_EQ(delivery.thread, std::this_thread::get_id());
        if (tag != "4") {
            queued.push_back(tag);
        }
    }
    // The queued requests are cancelled in sending order. Where 4 lands among them is left open.
    EXPECT_EQ(queued, (std::vector<std::string>{"1", "2", "3"}));
}

// The real transport stops a live transfer when its client goes away, rather than holding the
// destructor until the total time-out.
TEST_F(HttpClientTest, DestroyedClientCutsALiveTransferShort) {
    // Opened by the handler once the request has reached the server, so the client is destroyed in
    // mid-transfer. It is declared before the server and so outlives the handler that refers to
    // it.
    Gate arrived;
    LoopbackServer server;
    server.server().Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
        arrived.Open();
        gate_.Wait();
        res.set_content("late", "text/plain");
    });
    server.Start();
    {
        engine::HttpClient client;
        // With two minutes allowed in total, the cancel error below cannot be a time-out in
        // disguise.
        client.SetTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(120'000)});
        client.Send(Request(server.Url("/hang"), engine::HttpMethod::Get), Record());
        arrived.Wait();
    }
    // Releases the handler only after the client has gone, so "late" cannot have been part of the
    // reply.
    gate_.Open();
    engine::DrainMainThreadQueue();
    ASSERT_EQ(deliveries_.size(), 1u);
    EXPECT_EQ(deliveries_[0].response.error, engine::kHttpCancelled);
    EXPECT_TRUE(deliveries_[0].response.body.empty());
}

// The game's client lives until the process ends; exiting with a transfer in flight stops the
// worker before the libraries are torn down instead of leaving it running through the tear-down.
TEST(HttpClientDeathTest, ProcessExitCancelsTheTransferInFlight) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style googletest runs the test binary anew for the child process instead of
    // continuing from a plain fork, which suits a process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must exit with code 0 and its stderr must match the pattern. A transfer that
    // merely ran out its wait prints "ended: never cancelled", which does not match.
    EXPECT_EXIT(
        {
            auto held = std::make_shared<HeldTransport>(true);
            auto& client = engine::HttpClient::getInstance();
            client.SetTransport(held);
            engine::HttpRequest request;
            request.url = "http://held/exit";
            request.tag = "9";
            client.Send(request, [](const engine::HttpResponse&) {});
            held->WaitStarted(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "transfer 9 ended: cancelled");
    // The flag applies to the whole process, so the earlier style is put back for the tests that
    // follow.
    GTEST_FLAG_SET(death_test_style, style);
}

// A child made by fork() has no copy of the worker thread: exiting there must not wait for it.
TEST(HttpClientForkTest, ForkedChildExitsWithoutTheParentsWorker) {
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer's exit check stops every thread of the process, and in a forked child of a
    // threaded process it can wait for ever, whatever our own exit handler does.
    GTEST_SKIP() << "LeakSanitizer cannot check at exit in a forked child of a threaded process";
#endif
    // Creates the shared client before the fork, so the child inherits the object without the
    // thread that belongs to it.
    engine::HttpClient::getInstance();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(10);  // a child stuck joining a thread it does not have dies instead of hanging
        // std::exit runs the exit handlers and static destructors, which is what this test is
        // about. It also keeps the child from returning into the test runner.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by the alarm did not exit normally, so the check fails and the message gives
    // the signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << " exited " << WIFEXITED(status) << " code " << WEXITSTATUS(status)
        << " signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A queued request that hangs holds the requests queued behind it, but not an immediate one.
TEST_F(HttpClientTest, ImmediateRequestIsNotHeldBehindASlowQueuedOne) {
    auto fake = std::make_shared<engine::FakeHttpTransport>();
    std::promise<void> quickDone;
    std::shared_future<void> quickSeen = quickDone.get_future().share();
    // Set by the slow request's handler: true if the quick one was performed while the slow one
    // was still held.
    bool quickWhileHeld = false;
    // Runs for the slow and the quick request at the same time on different threads. The slow call
    // waits on the future that the quick call fulfils, so a client that put both in one queue
    // would sit out the ten seconds and leave the flag false.
    fake->SetHandler([&](const engine::HttpRequest& request) {
        if (request.tag == "slow") {
            // Ends once the immediate request has been performed; the bound only keeps a client
            // that holds it from hanging the run.
            quickWhileHeld =
                quickSeen.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            return engine::FakeHttpTransport::Reply(200, "slow");
        }
        if (request.tag == "quick") {
            // A promise can be fulfilled once, so the test may send no more than one request
            // tagged quick.
            quickDone.set_value();
        }
        return engine::FakeHttpTransport::Reply(200, request.tag);
    });
    engine::HttpClient client(fake);
    auto slow = Request("http://fake/slow", engine::HttpMethod::Get);
    slow.tag = "slow";
    auto queued = Request("http://fake/queued", engine::HttpMethod::Get);
    queued.tag = "queued";
    auto quick = Request("http://fake/quick", engine::HttpMethod::Post, "x=1");
    quick.tag = "quick";
    client.Send(slow, Record());
    client.Send(queued, Record());
    // Sent last on purpose: in a single queue it would have two requests ahead of it.
    client.SendImmediate(quick, Record());
    // Waits for the immediate request as well as the queued ones; the three deliveries expected
    // below depend on it.
    client.WaitIdle();
    EXPECT_TRUE(deliveries_.empty()) << "a completion ran before the main thread drained";
    engine::DrainMainThreadQueue();

    EXPECT_TRUE(quickWhileHeld) << "the immediate request waited behind the queued one";
    ASSERT_EQ(deliveries_.size(), 3u);
    std::vector<std::string> tags;
    for (const auto& delivery : deliveries_) {
        tags.push_back(delivery.response.tag);
        EXPECT_EQ(delivery.response.status, 200);
        EXPECT_EQ(delivery.response.body, delivery.response.tag);
        EXPECT_EQ(delivery.thread, std::this_thread::get_id());
    }
    // The queued ones keep their order; the immediate one may come before or between them.
    tags.erase(std::find(tags.begin(), tags.end(), "quick"));
    EXPECT_EQ(tags, (std::vector<std::string>{"slow", "queued"}));
}

}  // namespace
