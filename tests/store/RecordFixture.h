#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/MessageBox.h"
#include "helpers/TestWorld.h"
#include "host/FakeHost.h"
#include "host/Host.h"
#include "store/GameData.h"
#include "store/JsonConverter.h"
#include "store/StoredRecord.h"

// The test world of helpers/TestWorld.h (a fresh store in a temporary folder, a fixed wall clock,
// a fake host whose save encoding is the plain text) and no message box shown yet.
class RecordTest : public ::testing::Test {
protected:
    static constexpr std::time_t kNow = TestWorld::kNow;

    void SetUp() override { engine::ClearMessageBoxesShown(); }
    void TearDown() override { engine::ClearMessageBoxesShown(); }

    // Installs a FakeHost whose encoding wraps the text ("enc(" text ")") and unwraps it again.
    FakeHost& InstallWrappingHost() {
        auto host = std::make_unique<FakeHost>();
        FakeHost& fake = *host;
        fake.AnswerWith("Encode_data", [](const std::vector<std::string>& args) {
            return "enc(" + args.at(0) + ")";
        });
        fake.AnswerWith("Decode_data", [](const std::vector<std::string>& args) {
            const std::string& text = args.at(0);
            if (text.size() < 5 || text.compare(0, 4, "enc(") != 0 || text.back() != ')') {
                return std::string("#undecodable#");
            }
            return text.substr(4, text.size() - 5);
        });
        world_.InstallHost(std::move(host));
        return fake;
    }

    std::string Stored(const std::string& key) { return store.Store().GetString(key); }
    void Put(const std::string& key, const std::string& text) {
        store.Store().SetString(key, text);
    }
    std::shared_ptr<Dictionary> StoredDic(const std::string& key) {
        return JsonConverter::getInstance()->dictionaryFrom(Stored(key));
    }

    // A new record object, loaded from what is stored after a restart.
    template <class Record>
    std::unique_ptr<Record> Reload() {
        store.Reopen();
        auto record = std::make_unique<Record>();
        record->LoadData();
        return record;
    }

    TestWorld world_;
    TempStore& store = world_.Store();
    // The message boxes shown so far, as "title: text".
    std::vector<std::string> Messages() const {
        std::vector<std::string> shown;
        for (const auto& box : engine::MessageBoxesShown()) {
            shown.push_back(box.title + ": " + box.text);
        }
        return shown;
    }
};
