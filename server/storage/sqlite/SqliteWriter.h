#pragma once

// Group commit on the one writer connection. Write operations are handed in as functions; one
// caller at a time (the combiner) runs every operation waiting at that moment back to back,
// each in a savepoint of one IMMEDIATE transaction, and commits them together (one sync to disk
// for the batch). The other callers sleep once, until their batch is durable: no caller waits
// for the connection in turn behind another, so a batch's operations follow each other without
// a thread hand-over between them, and a burst of writes shares one commit instead of queueing
// for one each. Operations that arrive while a batch runs join it until it holds
// kMaxBatchOperations or has been open kMaxBatchAge; those that arrive during its commit form
// the next batch, run by one of their callers.
//
// Run returns only after the commit that holds the operation's writes: what it answers is
// durable. An operation that throws is rolled back to its savepoint, changes nothing, and its
// exception is thrown to its caller; a commit that fails (or a transaction the database rolled
// back by itself, as on a full disk) fails every operation of its batch with StorageError.
//
//     int changed = writes.Run([&] { ... statements on the writer connection ...; return n; });
//
// An operation must not call Run itself.
//
// Submit hands in an operation without waiting for it: `done` is called once the commit that
// holds it is durable (with no error) or lost (with the error), on whichever thread ran that
// batch, and must not block. So a caller that cannot wait (a connection's thread) needs no
// thread to sleep on its write. Batches of submitted operations are run by the writer's own
// commit thread, woken once per batch, not once per operation; a Run caller's batch takes the
// submitted operations waiting beside it the same way.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace realmtap_server {

class SqliteConnection;

class SqliteWriter {
public:
    explicit SqliteWriter(SqliteConnection& connection) : connection_(connection) {}

    static constexpr std::size_t kMaxBatchOperations = 256;
    static constexpr std::chrono::milliseconds kMaxBatchAge{20};

    ~SqliteWriter();

    // Runs `operation` in the next batch and returns what it returns once that is durable.
    template <class Operation>
    auto Run(Operation&& operation) -> decltype(operation()) {
        using Result = decltype(operation());
        if constexpr (std::is_void_v<Result>) {
            RunJob(operation);
        } else {
            std::optional<Result> result;
            RunJob([&] { result.emplace(operation()); });
            return std::move(*result);
        }
    }

    // Runs `operation` in a coming batch and calls `done` once that is durable or lost.
    void Submit(std::function<void()> operation, std::function<void(std::exception_ptr)> done);

private:
    // A caller's operation. Each caller sleeps on its own job's state, so the end of a batch
    // wakes its callers without their queueing again for one lock; shared, so that the waker
    // may still touch a job whose caller has already gone on. A condition variable rather than
    // an atomic wait: the library's atomic wait yields the core a few times before it sleeps,
    // and with more callers than cores each yield is a switch to another thread and back.
    struct Job {
        enum State { kWaiting, kDone, kLeading };
        const std::function<void()>* operation = nullptr;
        std::exception_ptr error;
        // A submitted operation, owned by its job, and what is told its end.
        std::function<void()> owned;
        std::function<void(std::exception_ptr)> done;
        std::mutex mutex;
        std::condition_variable changed;
        State state = kWaiting;

        void Set(State next) {
            std::lock_guard lock(mutex);
            state = next;
            changed.notify_one();
        }
    };

    void RunJob(const std::function<void()>& operation);
    // Runs batches while the commit thread is asked to, until the writer ends.
    void CommitThread();
    // With the lock held: the next batch goes to the first in line, the commit thread when that
    // is a submitted operation.
    void HandOn(std::shared_ptr<Job>& next);
    // Runs one batch (holding the leader's own job, first in line), wakes the callers of its
    // operations and hands the running of the next batch to the first caller in line.
    void Lead();
    // With the lock held on entry and on return; released while the batch runs. The jobs run.
    std::vector<std::shared_ptr<Job>> RunBatch(std::unique_lock<std::mutex>& lock);
    // Runs one job in a savepoint of the open transaction; false when the database rolled the
    // whole transaction back under it.
    bool RunInSavepoint(Job& job);

    SqliteConnection& connection_;
    std::mutex mutex_;
    std::deque<std::shared_ptr<Job>> waiting_;
    bool combining_ = false;
    // The commit thread, started with the first submitted operation.
    std::thread committer_;
    std::condition_variable committerWake_;
    bool committerLeads_ = false;
    bool ending_ = false;
};

}  // namespace realmtap_server
