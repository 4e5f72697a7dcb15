#pragma once

// The PostgreSQL side of the server suites. CTest starts one throw-away cluster for the whole run
// (tests/helpers/postgres-cluster, the "postgres" fixture in tests/CMakeLists.txt) and hands its
// connection file over in REALMTAP_POSTGRES_CONNINFO_FILE. Each test takes a schema of its own in
// that cluster, so tests running in parallel never see each other's rows; the schema is dropped
// when the test program ends.
//
// Without the cluster (PostgreSQL missing, or a test program run on its own without the variable)
// every PostgreSQL test fails with a message saying so: it never passes by silently skipping.

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_helpers {

class PostgresTestDatabase {
public:
    // The cluster's connection string; throws with an explanation when there is none.
    static std::string ClusterConnection() {
        const char* file = std::getenv("REALMTAP_POSTGRES_CONNINFO_FILE");
        if (file == nullptr || *file == '\0') {
            throw std::runtime_error(
                "no PostgreSQL test cluster: run the tests through ctest (scripts/test), which "
                "starts one, or set REALMTAP_POSTGRES_CONNINFO_FILE to a file holding a libpq "
                "connection string");
        }
        std::ifstream in(file);
        std::string line;
        if (!std::getline(in, line) || line.empty()) {
            throw std::runtime_error(std::string("the PostgreSQL test cluster did not start (") +
                                     file +
                                     " is missing; see the output of the test "
                                     "postgres_cluster_start)");
        }
        return line;
    }

    // The cluster's hot standby, when the run has one (the strict cluster of
    // tests/helpers/postgres-cluster writes its connection string to "read-conninfo" beside
    // "conninfo"); empty otherwise.
    static std::string StandbyConnection() { return Beside("read-conninfo"); }

    // The isolation the server is to ask for in this run (the strict cluster writes
    // "serializable" to "isolation" beside "conninfo"), empty for the server's default.
    static std::string Isolation() { return Beside("isolation"); }

    // A fresh, empty schema of the cluster, dropped at the end of the run: the connection string
    // to it on the primary and, when the run has a standby, on the standby.
    struct Schema {
        std::string primary, standby;
    };
    static Schema FreshSchemaWithStandby() {
        const std::string primary = FreshSchema();
        const std::string standby = StandbyConnection();
        const std::string options = primary.substr(primary.rfind(" options="));
        return {primary, standby.empty() ? "" : standby + options};
    }

    // A connection string to a fresh, empty schema of the cluster, dropped at the end of the run.
    static std::string FreshSchema() {
        static Registry registry;
        const std::string base = ClusterConnection();
        std::random_device random;
        const std::string schema = "t" + std::to_string(::getpid()) + "_" +
                                   std::to_string(random()) + "_" + std::to_string(random());
        Run(base, "CREATE SCHEMA " + schema);
        registry.Add(base, schema);
        return base + " options='-c search_path=" + schema + "'";
    }

private:
    // The first line of a file beside the connection file, empty when there is none.
    static std::string Beside(const std::string& name) {
        const char* file = std::getenv("REALMTAP_POSTGRES_CONNINFO_FILE");
        if (file == nullptr || *file == '\0') {
            return "";
        }
        std::string path = file;
        const std::size_t slash = path.rfind('/');
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        return line;
    }

    // Schema names are made here of digits and letters only, so they may be written into the
    // statement text; libpq has no parameters for identifiers.
    static void Run(const std::string& connection, const std::string& sql) {
        PGconn* db = PQconnectdb(connection.c_str());
        if (PQstatus(db) != CONNECTION_OK) {
            std::string message = PQerrorMessage(db);
            PQfinish(db);
            throw std::runtime_error("cannot reach the PostgreSQL test cluster: " + message);
        }
        PGresult* result = PQexec(db, sql.c_str());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        std::string message = ok ? "" : PQresultErrorMessage(result);
        PQclear(result);
        PQfinish(db);
        if (!ok) {
            throw std::runtime_error(sql + ": " + message);
        }
    }

    struct Registry {
        std::mutex mutex;
        std::vector<std::pair<std::string, std::string>> schemas;
        void Add(const std::string& base, const std::string& schema) {
            std::lock_guard lock(mutex);
            schemas.emplace_back(base, schema);
        }
        ~Registry() {
            for (const auto& [base, schema] : schemas) {
                try {
                    Run(base, "DROP SCHEMA IF EXISTS " + schema + " CASCADE");
                } catch (const std::exception&) {
                    // The cluster is removed at the end of the run anyway.
                }
            }
        }
    };
};

}  // namespace testing_helpers
