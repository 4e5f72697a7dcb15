#pragma once

// Group commit on the one writer connection. Each write operation runs inside a savepoint of a
// shared transaction; the transaction commits when an operation finishes and no other is waiting
// for the connection, so a burst of concurrent writes shares one commit (one sync to disk)
// instead of queueing for one each. A batch also commits once it holds kMaxBatchOperations or
// has been open kMaxBatchAge, so a steady stream of writers never keeps it open for ever. An
// operation returns only after the commit that holds its writes: what it answers is durable. An
// operation that fails is rolled back to its savepoint and changes nothing; a commit that fails
// fails every operation of its batch.
//
//     SqliteWriter::Operation op(writer);   // waits for the connection
//     ... statements on the connection ...
//     op.Commit();                          // returns once durable; throws StorageError if not
//
// An operation left without Commit (an early return, an exception) is rolled back.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace realmtap_server {

class SqliteConnection;

class SqliteWriter {
public:
    explicit SqliteWriter(SqliteConnection& connection) : connection_(connection) {}

    static constexpr int kMaxBatchOperations = 256;
    static constexpr std::chrono::milliseconds kMaxBatchAge{20};

    class Operation {
    public:
        explicit Operation(SqliteWriter& writer);
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;
        ~Operation();
        void Commit();

    private:
        SqliteWriter& writer_;
        std::unique_lock<std::mutex> lock_;
        bool inSavepoint_ = false;
        bool committed_ = false;
    };

private:
    // With the lock held.
    void EndBatchIfIdle();
    void FinishBatch(bool durable);
    void NoticeLostBatch();

    SqliteConnection& connection_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::atomic<int> waiting_{0};
    bool open_ = false;  // the batch transaction is open
    int batchOperations_ = 0;
    std::chrono::steady_clock::time_point batchOpened_;
    std::uint64_t batch_ = 1;  // the batch now filling
    std::uint64_t finished_up_to_ = 0;
    std::map<std::uint64_t, bool> outcomes_;  // recent batches: committed or not
};

}  // namespace realmtap_server
