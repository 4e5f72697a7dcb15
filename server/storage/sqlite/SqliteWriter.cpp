#include "storage/sqlite/SqliteWriter.h"

#include <sqlite3.h>

#include "storage/Storage.h"
#include "storage/sqlite/SqliteConnection.h"

namespace realmtap_server {

namespace {

// Outcomes are kept for a while after their batch so every operation of it can read its own.
constexpr std::uint64_t kOutcomesKept = 4096;

}  // namespace

void SqliteWriter::FinishBatch(bool durable) {
    open_ = false;
    outcomes_[batch_] = durable;
    finished_up_to_ = batch_;
    ++batch_;
    while (!outcomes_.empty() && outcomes_.begin()->first + kOutcomesKept < batch_) {
        outcomes_.erase(outcomes_.begin());
    }
    finished_.notify_all();
}

// An error such as a full disk makes SQLite roll the whole transaction back by itself; the
// operations already done in it are lost, and are told so.
void SqliteWriter::NoticeLostBatch() {
    if (open_ && sqlite3_get_autocommit(connection_.handle()) != 0) {
        FinishBatch(false);
    }
}

void SqliteWriter::EndBatchIfIdle() {
    NoticeLostBatch();
    if (!open_) {
        return;
    }
    if (waiting_.load() > 0 && batchOperations_ < kMaxBatchOperations &&
        std::chrono::steady_clock::now() - batchOpened_ < kMaxBatchAge) {
        return;  // a waiting operation joins this batch and commits it (or passes it on)
    }
    bool durable =
        sqlite3_exec(connection_.handle(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!durable) {
        sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    FinishBatch(durable);
}

SqliteWriter::Operation::Operation(SqliteWriter& writer) : writer_(writer) {
    ++writer_.waiting_;
    lock_ = std::unique_lock(writer_.mutex_);
    --writer_.waiting_;
    writer_.NoticeLostBatch();
    try {
        if (!writer_.open_) {
            writer_.connection_.ExecuteFixed("BEGIN IMMEDIATE");
            writer_.open_ = true;
            writer_.batchOperations_ = 0;
            writer_.batchOpened_ = std::chrono::steady_clock::now();
        }
        ++writer_.batchOperations_;
        writer_.connection_.ExecuteFixed("SAVEPOINT operation");
        inSavepoint_ = true;
    } catch (...) {
        writer_.EndBatchIfIdle();
        throw;
    }
}

SqliteWriter::Operation::~Operation() {
    if (committed_ || !lock_.owns_lock()) {
        return;
    }
    if (inSavepoint_) {
        sqlite3_exec(writer_.connection_.handle(), "ROLLBACK TO operation; RELEASE operation",
                     nullptr, nullptr, nullptr);
    }
    // Earlier operations of the batch may be waiting for a commit that only this one can start.
    writer_.EndBatchIfIdle();
}

void SqliteWriter::Operation::Commit() {
    writer_.connection_.ExecuteFixed("RELEASE operation");
    inSavepoint_ = false;
    committed_ = true;
    writer_.NoticeLostBatch();
    std::uint64_t mine = writer_.open_ ? writer_.batch_ : writer_.finished_up_to_;
    writer_.EndBatchIfIdle();
    writer_.finished_.wait(lock_, [&] { return writer_.finished_up_to_ >= mine; });
    bool durable = writer_.outcomes_[mine];
    lock_.unlock();
    if (!durable) {
        throw StorageError("the database could not commit the write");
    }
}

}  // namespace realmtap_server
