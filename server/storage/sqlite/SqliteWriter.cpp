/*
 * Runs queued write operations in batches, with one thread at a time leading: a Run caller or the
 * commit thread. Both entry points append a Job to waiting_; if combining_ is false they set it
 * and appoint a leader, otherwise the job waits its turn. Lead has RunBatch execute and commit
 * jobs, lets HandOn choose who leads next, and only then reports the results. mutex_ guards the
 * queue and the leader flags but is released while SQL runs, so combining_ is what keeps a second
 * thread off the connection.
 */
#include "storage/sqlite/SqliteWriter.h"

#include <sqlite3.h>

#include "storage/Storage.h"
#include "storage/sqlite/SqliteConnection.h"

namespace realmtap_server {

namespace {

bool Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The savepoint statements, run for every operation, are kept prepared rather than parsed again
// each time; null when the statement ran.
std::exception_ptr RunKept(SqliteConnection& connection, const char* sql) {
    try {
        connection.Prepare(sql).Run();
        return nullptr;
    } catch (const StorageError&) {
        return std::current_exception();
    }
}

std::exception_ptr LostWrite() {
    return std::make_exception_ptr(StorageError("the database could not commit the write"));
}

}  // namespace

SqliteWriter::~SqliteWriter() {
    {
        // The flag is set under the lock, so the commit thread cannot miss it between testing its
        // condition and going to sleep.
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    committerWake_.notify_one();
    if (committer_.joinable()) {
        committer_.join();
    }
}

void SqliteWriter::Submit(std::function<void()> operation,
                          std::function<void(std::exception_ptr)> done) {
    auto job = std::make_shared<Job>();
    job->owned = std::move(operation);
    // The pointer refers into the job itself, which stays at one heap address while the queue and
    // batch share it.
    job->operation = &job->owned;
    job->done = std::move(done);
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!committer_.joinable()) {
            committer_ = std::thread([this] { CommitThread(); });
        }
        waiting_.push_back(job);
        // With a leader at work, queueing is enough: that leader takes the job or HandOn passes it
        // on.
        if (!combining_) {
            combining_ = true;
            committerLeads_ = true;
            wake = true;
        }
    }
    if (wake) {
        committerWake_.notify_one();
    }
}

void SqliteWriter::CommitThread() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Whatever was handed to it runs before it ends.
        committerWake_.wait(lock, [&] { return committerLeads_ || ending_; });
        // Leading is tested before ending, so a batch already assigned still runs during shutdown,
        // and so does a further one HandOn assigns meanwhile.
        if (!committerLeads_) {
            return;
        }
        // Cleared before Lead, because HandOn may set it again in there; clearing it afterwards
        // would drop that request and leave its jobs waiting.
        committerLeads_ = false;
        lock.unlock();
        Lead();
        lock.lock();
    }
}

void SqliteWriter::HandOn(std::shared_ptr<Job>& next) {
    if (waiting_.empty()) {
        // Cleared only with an empty queue and under the lock, so the next arrival finds it false
        // and starts a batch itself. In the other branches it stays true across the handover.
        combining_ = false;
    } else if (waiting_.front()->done) {
        committerLeads_ = true;
    } else {
        next = waiting_.front();  // stays first in line, so its batch holds it
    }
}

void SqliteWriter::RunJob(const std::function<void()>& operation) {
    auto job = std::make_shared<Job>();
    // Borrowing the caller's function is enough, as this call does not return before the job is
    // done.
    job->operation = &operation;
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(job);
        // No batch runs, so none waits either: this caller runs the next one.
        if (!combining_) {
            combining_ = true;
            job->state = Job::kLeading;
        }
    }
    for (;;) {
        Job::State state;
        {
            std::unique_lock lock(job->mutex);
            job->changed.wait(lock, [&] { return job->state != Job::kWaiting; });
            state = job->state;
        }
        if (state == Job::kDone) {
            break;
        }
        // The batch led here includes this caller's own job, so Lead marks it kDone and the next
        // pass leaves the loop.
        Lead();
    }
    if (job->error) {
        std::rethrow_exception(job->error);
    }
}

void SqliteWriter::Lead() {
    std::unique_lock lock(mutex_);
    std::vector<std::shared_ptr<Job>> batch = RunBatch(lock);
    std::shared_ptr<Job> next;
    HandOn(next);
    const bool wakeCommitter = committerLeads_;
    // Callbacks run without the lock, so one may call Submit. The next leader is woken after them,
    // so a slow callback delays the next batch.
    lock.unlock();
    for (const std::shared_ptr<Job>& job : batch) {
        if (job->done) {
            job->done(job->error);
        } else {
            job->Set(Job::kDone);
        }
    }
    if (next) {
        next->Set(Job::kLeading);
    }
    if (wakeCommitter) {
        committerWake_.notify_one();
    }
}

bool SqliteWriter::RunInSavepoint(Job& job) {
    sqlite3* db = connection_.handle();
    if (std::exception_ptr failed = RunKept(connection_, "SAVEPOINT operation")) {
        job.error = failed;
        // Autocommit is off only inside a transaction, so zero means the batch's transaction is
        // still open.
        return sqlite3_get_autocommit(db) == 0;
    }
    try {
        (*job.operation)();
        if (std::exception_ptr failed = RunKept(connection_, "RELEASE operation")) {
            std::rethrow_exception(failed);
        }
    } catch (...) {
        job.error = std::current_exception();
        // ROLLBACK TO undoes the writes but keeps the savepoint on SQLite's stack, hence the
        // RELEASE. If the whole transaction is already gone both fail harmlessly, and the
        // autocommit test below reports it.
        Execute(db, "ROLLBACK TO operation; RELEASE operation");
    }
    return sqlite3_get_autocommit(db) == 0;
}

std::vector<std::shared_ptr<SqliteWriter::Job>> SqliteWriter::RunBatch(
    std::unique_lock<std::mutex>& lock) {
    sqlite3* db = connection_.handle();
    std::vector<std::shared_ptr<Job>> batch;  // taken so far, each run once
    std::vector<Job*> held;                   // run, and waiting for the commit
    const auto opened = std::chrono::steady_clock::now();
    bool open = false;
    // Those run so far are lost with the transaction.
    auto loseHeld = [&] {
        for (Job* job : held) {
            // An operation that failed by itself keeps its own error. If A and B succeed and C
            // hits a full disk, A and B get LostWrite, C keeps its exception, and D opens a new
            // transaction.
            if (!job->error) {
                job->error = LostWrite();
            }
        }
    };
    for (;;) {
        // Everything waiting now joins, within the batch's bounds.
        std::vector<std::shared_ptr<Job>> next;
        // With 250 jobs taken and 10 waiting, 6 join and 4 stay queued for the next batch.
        while (!waiting_.empty() && batch.size() + next.size() < kMaxBatchOperations) {
            next.push_back(waiting_.front());
            waiting_.pop_front();
        }
        if (next.empty()) {
            break;
        }
        lock.unlock();
        for (const std::shared_ptr<Job>& job : next) {
            batch.push_back(job);
            if (!open) {
                // On failure this job's operation never runs and it stays out of held; the next
                // job tries BEGIN again.
                if (!Execute(db, "BEGIN IMMEDIATE")) {
                    job->error = std::make_exception_ptr(
                        StorageError(std::string("database: ") + sqlite3_errmsg(db)));
                    continue;
                }
                open = true;
            }
            held.push_back(job.get());
            if (!RunInSavepoint(*job)) {
                // An error such as a full disk made SQLite roll the whole transaction back:
                // the operations done in it are lost, and are told so; the next starts anew.
                loseHeld();
                held.clear();
                open = false;
            }
        }
        lock.lock();
        // Age is checked between rounds only: a round ending at 18 ms lets another start, and that
        // one runs to its end even past 20 ms.
        if (std::chrono::steady_clock::now() - opened >= kMaxBatchAge) {
            break;
        }
    }
    lock.unlock();
    if (open && !Execute(db, "COMMIT")) {
        // A failed COMMIT can leave the transaction open, which would make the next BEGIN fail.
        Execute(db, "ROLLBACK");
        loseHeld();
    }
    lock.lock();
    return batch;
}

}  // namespace realmtap_server
