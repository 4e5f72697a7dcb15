// The PostgreSQL backend when the database misbehaves: a restart that closes every pooled
// connection, a connection lost in the middle of a transaction, a row lock held from outside, a
// database that stops answering, a pool with every connection busy, a standby that is gone, and
// connection strings that libpq cannot read. Each fault either heals without the request seeing
// it or fails the request within its bound, and never shows the password.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "ServerTestSupport.h"
#include "storage/postgres/PgConnection.h"
#include "storage/postgres/PgStorage.h"

namespace server_tests {
namespace {

using namespace realmtap_server;
using testing_helpers::PostgresTestDatabase;
using Clock = std::chrono::steady_clock;

std::int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class PgFaults : public ::testing::Test {
protected:
    void SetUp() override {
        schema_ = PostgresTestDatabase::FreshSchemaWithStandby();
        // The sessions of this test are found by their application name.
        application_ = "pgfaults_" + std::to_string(std::random_device{}());
        settings_.connection = schema_.primary + " application_name=" + application_;
        settings_.poolSize = 4;
        settings_.isolation = PostgresTestDatabase::Isolation() == "serializable"
                                  ? PgIsolation::Serializable
                                  : PgIsolation::ReadCommitted;
        settings_.limits.statementTimeoutMs = 500;
        settings_.limits.lockTimeoutMs = 300;
        settings_.limits.poolWaitMs = 300;
        settings_.limits.answerGraceMs = 500;
    }

    // The backends of this test's sessions, other than the outside connection's.
    std::vector<std::string> Sessions(PgConnection& outside) {
        PgResult rows =
            outside.Execute("sessions",
                            "SELECT pid FROM pg_stat_activity WHERE application_name = $1::text "
                            "AND pid <> pg_backend_pid() ORDER BY pid",
                            {application_});
        std::vector<std::string> pids;
        for (int row = 0; row < rows.Rows(); ++row) {
            pids.push_back(rows.Text(row, 0));
        }
        return pids;
    }

    // Ends every session of the test, as a restart of the database does, and waits until they
    // are gone.
    void EndSessions() {
        PgConnection outside(schema_.primary);
        for (const std::string& pid : Sessions(outside)) {
            outside.Execute("terminate", "SELECT pg_terminate_backend($1::integer)", {pid});
        }
        for (int i = 0; i < 200 && !Sessions(outside).empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(Sessions(outside).empty());
    }

    PostgresTestDatabase::Schema schema_;
    std::string application_;
    PgSettings settings_;
};

Team SomeTeam(const std::string& id) {
    Team team;
    team.userId = id;
    team.name = "Name of " + id;
    team.race = 1;
    team.level = 5;
    team.statData = "{}";
    team.skillData = "{}";
    team.buffText = "0#0#0#0#0#0";
    team.fighters = 1;
    return team;
}

TEST_F(PgFaults, ARestartOfTheDatabaseFailsNoRequest) {
    PgStorage storage(settings_);
    storage.SaveTeam(SomeTeam("a"));
    // Several connections of the pool open and idle, as after a busy moment.
    std::vector<std::thread> busy;
    for (int t = 0; t < 4; ++t) {
        busy.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                storage.LoadTeam("a");
            }
        });
    }
    for (std::thread& thread : busy) {
        thread.join();
    }
    {
        PgConnection outside(schema_.primary);
        ASSERT_FALSE(Sessions(outside).empty());
    }
    EndSessions();
    // Reads, transactions and the health check right after, on connections that all died.
    int served = 0;
    for (int i = 0; i < 8; ++i) {
        served += storage.LoadTeam("a").has_value();
        storage.SaveTeam(SomeTeam("b" + std::to_string(i)));
        served += storage.Answers();
    }
    EXPECT_EQ(served, 16);
    EXPECT_EQ(storage.CountPlayers(), 9);
}

TEST_F(PgFaults, ATransactionWhoseConnectionIsLostBeforeItsCommitRunsAgainOnce) {
    PgPool pool(settings_.connection, 2, settings_.limits);
    { PgConnection(schema_.primary).Run("CREATE TABLE counted (n INTEGER NOT NULL)"); }
    int attempts = 0;
    InTransaction(pool, [&](PgConnection& db) {
        ++attempts;
        db.Run("INSERT INTO counted (n) VALUES (1)");
        if (attempts == 1) {
            EndSessions();  // the server goes away with the insert uncommitted
        }
        db.Run("INSERT INTO counted (n) VALUES (2)");
    });
    EXPECT_EQ(attempts, 2);
    PgConnection check(schema_.primary);
    EXPECT_EQ(check.Execute("count", "SELECT COUNT(*) FROM counted").Int(0, 0), 2);
}

// A COMMIT that reached the server but whose answer never came back (here: the server takes
// longer than the client waits, as a stalled disk or a cut link does) may have committed. It is
// neither run again blindly (twice done) nor reported as failed (a failure that happened):
// what became of it is looked up. A commit that the server finishes later is a success, done
// once; one still stuck after the bound has its session ended and, rolled back, runs again.
TEST_F(PgFaults, ACommitWhoseAnswerIsLostIsLookedUpNotGuessed) {
    {
        PgConnection setup(schema_.primary);
        setup.Run("CREATE TABLE stalled (n INTEGER NOT NULL)");
        // At COMMIT, sleeps as long as the transaction asked (not at all when it did not).
        setup.Run(
            "CREATE FUNCTION stall_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "PERFORM pg_sleep(current_setting('realmtap_test.commit_stall', true)::float8); "
            "RETURN NULL; END $$");
        setup.Run(
            "CREATE CONSTRAINT TRIGGER stall AFTER INSERT ON stalled DEFERRABLE INITIALLY "
            "DEFERRED FOR EACH ROW EXECUTE FUNCTION stall_commit()");
    }
    const std::int64_t givesUpMs =
        settings_.limits.statementTimeoutMs + settings_.limits.answerGraceMs;
    struct Case {
        const char* fault;
        const char* stallSeconds;  // how long the server takes over the first COMMIT
        bool endedMidway;          // the session is ended from outside during that COMMIT
        int attempts;              // how often the work ran
    };
    const Case cases[] = {
        {"the server commits after the client stopped waiting", "1.4", false, 1},
        {"the server is still in the COMMIT when the lookup gives up waiting", "30", false, 2},
        {"the server ends the session in the COMMIT, saying so", "30", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        PgPool pool(settings_.connection, 2, settings_.limits, settings_.isolation);
        { PgConnection(schema_.primary).Run("DELETE FROM stalled"); }
        int attempts = 0;
        const auto start = Clock::now();
        std::thread ender;
        if (c.endedMidway) {
            ender = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                EndSessions();  // an administrator, or a shutdown: the server's last words
            });
        }
        const int answer = InTransaction(pool, [&](PgConnection& db) {
            ++attempts;
            // The server itself does not cut the COMMIT short: only the client's wait runs out.
            db.Run("SET LOCAL statement_timeout = 0");
            if (attempts == 1) {
                db.Execute("stall",
                           "SELECT set_config('realmtap_test.commit_stall', $1::text, true)",
                           {std::string(c.stallSeconds)});
            }
            db.Execute("insert", "INSERT INTO stalled (n) VALUES ($1::integer)",
                       {std::to_string(attempts)});
            return 7;
        });
        if (ender.joinable()) {
            ender.join();
        } else {
            EXPECT_GE(MsSince(start), givesUpMs) << "the client did stop waiting";
        }
        EXPECT_EQ(answer, 7);
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_LT(MsSince(start), 3 * givesUpMs + 2000) << "the lookup is bounded";
        PgConnection check(schema_.primary);
        EXPECT_EQ(check.Execute("rows", "SELECT COUNT(*) FROM stalled").Int(0, 0), 1)
            << "done once";
    }
}

TEST_F(PgFaults, EveryWaitIsBounded) {
    PgStorage storage(settings_);
    storage.AddCoupon({"HELD", "Gem_10", 0, 0}, 1);
    storage.SaveTeam(SomeTeam("a"));

    struct Case {
        const char* fault;
        std::function<void()> request;
        std::int64_t boundMs;
    };
    PgConnection outside(schema_.primary);
    // A row lock held from outside: the request that needs the row fails after the lock
    // timeout, and one that does not need it is served meanwhile.
    outside.Run("BEGIN");
    outside.Execute("hold", "SELECT * FROM coupons WHERE code = 'HELD' FOR UPDATE");
    const Case lockCase{"a row lock held from outside",
                        [&] { storage.RedeemCoupon("HELD", "u", 2); },
                        settings_.limits.lockTimeoutMs + 1000};
    const auto start = Clock::now();
    EXPECT_THROW(lockCase.request(), StorageError) << lockCase.fault;
    EXPECT_LT(MsSince(start), lockCase.boundMs) << lockCase.fault;
    EXPECT_TRUE(storage.LoadTeam("a")) << "an unrelated request is served";
    outside.Run("ROLLBACK");
    EXPECT_EQ(storage.RedeemCoupon("HELD", "u", 3).outcome, CouponOutcome::Granted);

    // A pool whose every connection is leased: the next lease fails after the pool wait.
    PgPool pool(settings_.connection, 1, settings_.limits);
    {
        PgPool::Lease held = pool.Acquire();
        const auto waited = Clock::now();
        EXPECT_THROW(pool.Acquire(), StorageError);
        EXPECT_GE(MsSince(waited), settings_.limits.poolWaitMs - 20);
        EXPECT_LT(MsSince(waited), settings_.limits.poolWaitMs + 1000);
    }
    EXPECT_NO_THROW(pool.Acquire());
}

// A database that stops answering (its session stopped, as by a stalled machine or a cut
// link): the server cannot time itself out, so the client gives the connection up.
TEST_F(PgFaults, AStalledDatabaseFailsTheRequestWithinTheBoundAndTheNextOneHeals) {
    PgPool pool(settings_.connection, 1, settings_.limits);
    std::string pid;
    {
        PgPool::Lease lease = pool.Acquire();
        pid = lease->Execute("pid", "SELECT pg_backend_pid()").Text(0, 0);
    }
    if (::kill(std::stoi(pid), SIGSTOP) != 0) {
        GTEST_SKIP() << "cannot stop the database session (run as root or as its owner)";
    }
    const auto start = Clock::now();
    try {
        WithConnection(pool, [](PgConnection& db) { db.Execute("one", "SELECT 1"); });
        ADD_FAILURE() << "a stalled session answered";
    } catch (const PgError& error) {
        EXPECT_EQ(error.What(), PgError::Kind::TimedOut) << error.what();
    }
    const std::int64_t waited = MsSince(start);
    ::kill(std::stoi(pid), SIGCONT);
    EXPECT_LT(waited, settings_.limits.statementTimeoutMs + settings_.limits.answerGraceMs + 500);
    EXPECT_EQ(WithConnection(
                  pool, [](PgConnection& db) { return db.Execute("one", "SELECT 1").Int(0, 0); }),
              1);
}

// libpq's own parse errors quote the text around the fault, which may be the password: neither
// the server's log nor admin may show any part of it.
TEST_F(PgFaults, AMalformedConnectionStringNeverShowsThePassword) {
    const std::vector<std::string> malformed = {
        "host=127.0.0.1 password=s3cr%et pass",             // a blank in a value
        "host=127.0.0.1 password='s3cr%et pass",            // an unclosed quote
        "postgresql://realmtap:s3cr%et pass@127.0.0.1/db",  // a stray % in a URI
        "host=127.0.0.1 pasword=s3cr%et pass",              // an unknown key
    };
    for (const std::string& connection : malformed) {
        SCOPED_TRACE(connection);
        PgSettings settings = settings_;
        settings.connection = connection;
        try {
            PgStorage storage(settings);
            ADD_FAILURE() << "opened";
        } catch (const StorageError& error) {
            const std::string text = error.what();
            EXPECT_EQ(text.find("s3cr"), std::string::npos) << text;
            EXPECT_EQ(text.find("et pass"), std::string::npos) << text;
            EXPECT_NE(text.find("malformed"), std::string::npos) << text;
        }
        // The program's log and admin's error output.
        testing_helpers::ServerSettings server;
        server.extra = {{"storage", "postgresql"}, {"postgresql_connection", connection}};
        testing_helpers::RealmtapServerProcess process(server, false);
        auto admin = process.Admin({"players"});
        EXPECT_NE(admin.exitCode, 0);
        EXPECT_EQ((admin.out + admin.err).find("s3cr"), std::string::npos) << admin.err;
        EXPECT_EQ((admin.out + admin.err).find("et pass"), std::string::npos) << admin.err;
        try {
            process.Start();
            ADD_FAILURE() << "the server started";
        } catch (const std::runtime_error& error) {  // its message holds the program's log
            EXPECT_EQ(std::string(error.what()).find("s3cr"), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find("et pass"), std::string::npos);
        }
    }
}

// A standby that cannot be reached: the read-only pages read the primary instead.
TEST_F(PgFaults, AnUnreachableStandbyHandsItsReadsToThePrimary) {
    PgSettings settings = settings_;
    settings.readConnections = {"host=127.0.0.1 port=1 dbname=postgres connect_timeout=2"};
    PgStorage storage(settings);
    storage.SaveTeam(SomeTeam("a"));
    const auto start = Clock::now();
    EXPECT_TRUE(storage.ReadReplica().LoadTeam("a"));
    EXPECT_TRUE(storage.ReadReplica().LoadTeam("a"));
    EXPECT_LT(MsSince(start), 3000);
}

}  // namespace
}  // namespace server_tests

namespace server_tests {
namespace {

using testing_helpers::RealmtapServerProcess;

int HealthStatus(const RealmtapServerProcess& server) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10, 0);
    auto result = client.Get("/health");
    return result ? result->status : 0;
}

// The health page tells a load balancer whether this process can serve: 503 while its
// database does not answer, 200 again once it does.
TEST_F(PgFaults, TheHealthPageFollowsTheDatabase) {
    testing_helpers::ServerSettings settings = SettingsFor(
        "postgresql", {{"postgresql_pool_size", "1"}, {"postgresql_statement_timeout_ms", "200"}});
    for (auto& line : settings.extra) {
        if (line.first == "postgresql_connection") {
            line.second = settings_.connection;  // with this test's application name
        }
    }
    RealmtapServerProcess server(settings);
    EXPECT_EQ(HealthStatus(server), 200);
    PgConnection outside(schema_.primary);
    std::vector<std::string> sessions = Sessions(outside);
    ASSERT_FALSE(sessions.empty());
    for (const std::string& pid : sessions) {
        if (::kill(std::stoi(pid), SIGSTOP) != 0) {
            GTEST_SKIP() << "cannot stop the database session (run as root or as its owner)";
        }
    }
    const auto start = Clock::now();
    EXPECT_EQ(HealthStatus(server), 503);
    EXPECT_LT(MsSince(start), 3000);
    for (const std::string& pid : sessions) {
        ::kill(std::stoi(pid), SIGCONT);
    }
    EXPECT_EQ(HealthStatus(server), 200);
}

TEST(Health, AnswersWhileTheEmbeddedDatabaseDoes) {
    RealmtapServerProcess server(SettingsFor("sqlite"));
    EXPECT_EQ(HealthStatus(server), 200);
}

}  // namespace
}  // namespace server_tests

namespace server_tests {
namespace {

// The first released schema, as it was shipped.
const char* const kFirstReleasedSchema = R"sql(
CREATE TABLE players (
    user_id     TEXT PRIMARY KEY,
    name        TEXT NOT NULL,
    race        INTEGER NOT NULL,
    level       INTEGER NOT NULL,
    stat_data   TEXT NOT NULL,
    skill_data  TEXT NOT NULL,
    buff_text   TEXT NOT NULL,
    fighters    INTEGER NOT NULL,
    client_time BIGINT NOT NULL,
    saved_at    BIGINT NOT NULL
);
CREATE INDEX players_by_race_level ON players (race, level, fighters, user_id);
CREATE INDEX players_by_saved_at ON players (saved_at);

CREATE TABLE names (
    name        TEXT PRIMARY KEY,
    user_id     TEXT,
    reserved_at BIGINT NOT NULL
);
CREATE INDEX names_by_user ON names (user_id);

CREATE TABLE supports (
    id           BIGSERIAL PRIMARY KEY,
    supporter_id TEXT NOT NULL,
    name         TEXT NOT NULL,
    at           BIGINT NOT NULL
);
CREATE INDEX supports_by_supporter ON supports (supporter_id);

CREATE TABLE wars (
    id         BIGSERIAL PRIMARY KEY,
    started_at BIGINT NOT NULL,
    ends_at    BIGINT NOT NULL,
    ended_at   BIGINT
);
CREATE UNIQUE INDEX wars_one_running ON wars ((true)) WHERE ended_at IS NULL;

CREATE TABLE war_kills (
    id       BIGSERIAL PRIMARY KEY,
    war_id   BIGINT NOT NULL REFERENCES wars (id),
    user_id  TEXT NOT NULL,
    god_race INTEGER NOT NULL,
    kills    INTEGER NOT NULL,
    at       BIGINT NOT NULL
);

CREATE TABLE war_scores (
    war_id     BIGINT NOT NULL REFERENCES wars (id),
    user_id    TEXT NOT NULL,
    name       TEXT NOT NULL,
    race       INTEGER NOT NULL,
    kills      BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    PRIMARY KEY (war_id, user_id)
);
CREATE INDEX war_scores_ranking ON war_scores (war_id, race, kills DESC, updated_at, user_id);

CREATE TABLE war_rewards (
    war_id  BIGINT NOT NULL REFERENCES wars (id),
    user_id TEXT NOT NULL,
    gems    BIGINT NOT NULL,
    paid_at BIGINT NOT NULL,
    PRIMARY KEY (war_id, user_id)
);

CREATE TABLE coupons (
    code       TEXT PRIMARY KEY,
    item       TEXT NOT NULL,
    uses_max   INTEGER NOT NULL,
    uses       INTEGER NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL,
    CHECK (uses_max = 0 OR uses <= uses_max)
);

CREATE TABLE coupon_redemptions (
    code    TEXT NOT NULL REFERENCES coupons (code),
    user_id TEXT NOT NULL,
    at      BIGINT NOT NULL,
    PRIMARY KEY (code, user_id)
);

CREATE TABLE mail (
    seq         BIGSERIAL PRIMARY KEY,
    mail_id     TEXT NOT NULL UNIQUE,
    user_id     TEXT NOT NULL,
    sender_name TEXT NOT NULL,
    message     TEXT NOT NULL,
    item        TEXT NOT NULL,
    sent_at     BIGINT NOT NULL,
    deleted_at  BIGINT
);
CREATE INDEX mail_by_user ON mail (user_id, deleted_at, seq);

CREATE TABLE backups (
    user_id  TEXT PRIMARY KEY,
    data     TEXT NOT NULL,
    saved_at BIGINT NOT NULL
);

CREATE TABLE bans (
    user_id   TEXT PRIMARY KEY,
    banned_at BIGINT NOT NULL
);
)sql";

// A database made by the first released schema (one step of many statements, version 1, war ids
// from a sequence) goes on from step 2; its wars stay, and after a crash that made the sequence
// jump (4 -> 36) the next war is still one more than the last.
TEST_F(PgFaults, ADatabaseOfTheFirstSchemaIsMigratedAndItsWarIdsGoOnFromTheLast) {
    {
        PgConnection old(schema_.primary);
        old.Run(kFirstReleasedSchema);
        old.Run(
            "INSERT INTO wars (started_at, ends_at, ended_at) VALUES (1, 2, 2), (3, 4, 4), "
            "(5, 6, 6), (7, 8, 8)");
        old.Run("SELECT setval('wars_id_seq', 36)");
        old.Run("CREATE TABLE schema_version (version INTEGER NOT NULL)");
        old.Run("INSERT INTO schema_version (version) VALUES (1)");
    }
    PgStorage storage(settings_);
    EXPECT_EQ(storage.SchemaVersion(), PgStorage::CurrentSchemaVersion());
    ASSERT_TRUE(storage.FindWar(4));
    EXPECT_EQ(storage.StartWar(100, 1000).id, 5);
    EXPECT_EQ(storage.StartWar(200, 1000).id, 6);
    EXPECT_EQ(*storage.FindWar(5)->endedAt, 200) << "starting a war ends the running one";
    storage.SaveTeam(SomeTeam("a"));
    EXPECT_TRUE(storage.LoadTeam("a"));
}

}  // namespace
}  // namespace server_tests
