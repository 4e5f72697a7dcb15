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

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

private:
    // A caller's operation. Each caller sleeps on its own job's state, so the end of a batch
    // wakes its callers without their queueing again for one lock; shared, so that the waker
    // may still touch a job whose caller has already gone on.
    struct Job {
        enum State { kWaiting, kDone, kLeading };
        const std::function<void()>* operation = nullptr;
        std::exception_ptr error;
        std::atomic<int> state{kWaiting};
    };

    void RunJob(const std::function<void()>& operation);
    // Runs one batch (holding `mine` when it is first in line), wakes the callers of its
    // operations and hands the running of the next batch to the first caller in line.
    void Lead(const std::shared_ptr<Job>& mine);
    // With the lock held on entry and on return; released while the batch runs. The jobs run.
    std::vector<std::shared_ptr<Job>> RunBatch(std::unique_lock<std::mutex>& lock);
    // Runs one job in a savepoint of the open transaction; false when the database rolled the
    // whole transaction back under it.
    bool RunInSavepoint(Job& job);

    SqliteConnection& connection_;
    std::mutex mutex_;
    std::deque<std::shared_ptr<Job>> waiting_;
    bool combining_ = false;
};

}  // namespace realmtap_server
