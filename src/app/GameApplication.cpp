#include "app/GameApplication.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "app/GameHelperOptions.h"
#include "app/Intro.h"
#include "app/Main.h"
#include "common/Enums.h"
#include "common/QuillCommon.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/StoreCommit.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/MoneyManager.h"
#include "logic/QuestManager.h"
#include "logic/ScoreManager.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
#include "net/ServerHelper.h"
#include "services/AdManager.h"
#include "services/ShopGrants.h"
#include "store/GameData.h"
#include "store/JsonConverter.h"
#include "store/records/AdData.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/MoneyData.h"
#include "store/records/QuestData.h"
#include "store/records/ScoreData.h"
#include "store/records/ShopData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"
#include "store/records/TreasureData.h"

namespace {

GameApplication* liveApplication = nullptr;

// One saved record: its store key, its place in the backup payload, how to reach the record its
// owner holds now, and how to build a fresh one for the owner.
struct RecordSlot {
    const char* key;
    int payloadPlace;
    StoredRecord* (*current)();  // nullptr before the first InitSetting
    void (*build)();
};

template <class Record, class Manager>
StoredRecord* CurrentRecord() {
    return Manager::getInstance()->GetData();
}

// Creates the record with its store key, hands it to its manager, loads it (an absent record
// stores its defaults at once) and resets the manager's run-time state. Records that mend older
// saves do it here too: their LoadData already ran the repair, and running it again keeps it in
// the launch order whatever the record does (it is idempotent).
template <class Record, class Manager>
void BuildRecord() {
    Manager* manager = Manager::getInstance();
    auto record = std::make_unique<Record>(Record::KEY);
    Record* raw = record.get();
    manager->ReplaceData(std::move(record));
    raw->LoadData();
    manager->ResetTransient();  // GameHelper's closes every popup flag
    if constexpr (requires { raw->RepairOlderSave(); }) {
        raw->RepairOlderSave();
    }
}

template <class Record, class Manager>
constexpr RecordSlot Slot(int payloadPlace) {
    return {Record::KEY, payloadPlace, &CurrentRecord<Record, Manager>,
            &BuildRecord<Record, Manager>};
}

// The eleven saved records in launch order (InitSetting, SaveDataAll), with their owners. The
// payload order is "A_D", "M_D", "S_D", "C_D", "Q_D", "T_D", "R_D", "I_D", "SH_D", "G_D", "H_D".
// ShopData mends the package-3 flag of older saves; GameLogicData a negative friend-battle count
// and the missing dungeon HP cool-time.
constexpr RecordSlot kRecords[] = {
    Slot<GameHelperData, GameHelper>(10),     Slot<CoolTimeData, CoolTimeManager>(3),
    Slot<MoneyData, MoneyManager>(1),         Slot<AdData, AdManager>(0),
    Slot<ScoreData, ScoreManager>(2),         Slot<QuestData, QuestManager>(4),
    Slot<StatData, StatManager>(5),           Slot<TreasureData, TreasureManager>(6),
    Slot<SkillData, SkillManager>(7),         Slot<ShopData, ShopManager>(8),
    Slot<GameLogicData, GameLogicManager>(9),
};

// The record a manager currently holds under `key`, or nullptr before the first InitSetting.
StoredRecord* RecordOf(const std::string& key) {
    for (const RecordSlot& slot : kRecords) {
        if (key == slot.key) {
            return slot.current();
        }
    }
    return nullptr;
}

bool AllRecordsLoaded() {
    for (const RecordSlot& slot : kRecords) {
        StoredRecord* record = slot.current();
        if (record == nullptr || !record->IsLoaded()) {
            return false;
        }
    }
    return true;
}

// After a restore that did not reach the store: every record takes its stored state again, so
// that memory holds the same game as the store. The managers' run-time state is left alone.
void ReloadRecordsFromStore() {
    for (const RecordSlot& slot : kRecords) {
        if (StoredRecord* record = slot.current(); record != nullptr && record->IsLoaded()) {
            record->LoadData();
        }
    }
}

void ReplaceRunningScene(engine::Ref<engine::Scene> scene) {
    engine::Director* director = engine::Director::getInstance();
    if (director->RunningScene() == nullptr) {
        director->RunWithScene(std::move(scene));
    } else {
        director->ReplaceScene(std::move(scene));
    }
}

}  // namespace

// The rules' services and the server clients save, back up and restore everything through the
// application object, while it lives.
class GameApplication::SavePort : public AppObject {
public:
    explicit SavePort(GameApplication& app) : app_(app) {}
    void SaveDataAll() override { app_.SaveDataAll(); }
    std::string DataForClude() override { return app_.DataForClude(); }
    bool LoadDataByCloud(const std::string& payload) override {
        return app_.LoadDataByCloud(payload);
    }
    void InitSetting() override { app_.InitSetting(); }
    // The clock check and a restore start again from the intro; a ban sends the player to the
    // title scene.
    void RunIntroScene() override { ReplaceRunningScene(Intro::createScene()); }
    void RunTitleScene() override { ReplaceRunningScene(Main::createScene()); }

private:
    GameApplication& app_;
    PortGuard<AppObject> guard_ = Ports::App().Install(*this);
};

void AppFrame::SetAnimationInterval(double seconds) {
    engine::Director::getInstance()->SetAnimationInterval(seconds);
}
void AppFrame::SetDesignResolution(float width, float height) {
    engine::Director::getInstance()->SetDesignResolution({width, height},
                                                         engine::ResolutionPolicy::ExactFit);
}
void AppFrame::SetContentScaleFactor(float factor) {
    engine::Director::getInstance()->SetContentScaleFactor(factor);
}
void AppFrame::StopAnimation() {
    engine::Director::getInstance()->StopAnimation();
}
void AppFrame::StartAnimation() {
    engine::Director::getInstance()->StartAnimation();
}
void AppFrame::PauseScheduler() {
    engine::Director::getInstance()->Pause();
}
void AppFrame::ResumeScheduler() {
    engine::Director::getInstance()->Resume();
}

void AppCallouts::SaveLastPrevTime() {
    CoolTimeManager::getInstance()->SaveLastPrevTime();
}
void AppCallouts::InsertUserData() {
    ServerHelper::getInstance()->InsertUserData();
}
void AppCallouts::HotTimePush() {
    GameLogicManager::getInstance()->HotTimePush();
}
void AppCallouts::GetCurrentServerTime() {
    ServerHelper::getInstance()->GetCurrentServerTime();
}
void AppCallouts::SetAd() {
    AdManager::getInstance()->SetAd();
}
void AppCallouts::RunIntroScene() {
    ReplaceRunningScene(Intro::createScene());
}

const std::vector<std::string>& GameApplication::RecordKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> inOrder;
        for (const RecordSlot& slot : kRecords) {
            inOrder.emplace_back(slot.key);
        }
        return inOrder;
    }();
    return keys;
}

const std::vector<std::string>& GameApplication::PayloadKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> inOrder(std::size(kRecords));
        for (const RecordSlot& slot : kRecords) {
            inOrder.at(static_cast<size_t>(slot.payloadPlace)) = slot.key;
        }
        return inOrder;
    }();
    return keys;
}

GameApplication::GameApplication()
    : frame_(std::make_unique<AppFrame>()),
      callouts_(std::make_unique<AppCallouts>()),
      savePort_(std::make_unique<SavePort>(*this)) {
    engine::Log("START 1");
    bInitSetting = false;
    liveApplication = this;
    // The server clients and the shop's grants install their ports when first made: a mailed
    // purchase is paid from launch on, with or without a screen.
    ServerHelper::getInstance();
    ShopGrants::getInstance();
}

GameApplication::~GameApplication() {
    if (liveApplication == this) {
        liveApplication = nullptr;
    }
}

GameApplication* GameApplication::getInstance() {
    return liveApplication;
}

void GameApplication::SetFrame(std::unique_ptr<AppFrame> frame) {
    frame_ = frame ? std::move(frame) : std::make_unique<AppFrame>();
}

void GameApplication::SetCallouts(std::unique_ptr<AppCallouts> callouts) {
    callouts_ = callouts ? std::move(callouts) : std::make_unique<AppCallouts>();
}

bool GameApplication::ApplicationDidFinishLaunching() {
    if (!frame_->HasView()) {
        frame_->CreateView("My Game");
    }
    frame_->SetSearchPaths({"hd"});
    frame_->SetAnimationInterval(1.0 / 60.0);
    frame_->SetDesignResolution(DESIGN_SIZE.width, DESIGN_SIZE.height);
    // The art is made for 788 x 1400 pixels on a 394 x 700 point design.
    frame_->SetContentScaleFactor(
        std::min(ART_SIZE.height / DESIGN_SIZE.height, ART_SIZE.width / DESIGN_SIZE.width));
    InitSetting();
    callouts_->SetAd();
    callouts_->RunIntroScene();
    return true;
}

void GameApplication::InitSetting() {
    QuillCommon* common = QuillCommon::getInstance();
    common->SetScreenShotImgPath("cp_screenshot_1.jpg");
    // The sound and language rules read the player's settings record from here on.
    SetPlayerOptions(std::make_unique<GameHelperOptions>());
    common->InitSound();

    GameHelper* helper = GameHelper::getInstance();
    helper->bOnline = true;
    helper->bVideoShowing = false;
    helper->bShareWait = false;

    // A first launch stores every record's defaults: one commit, not eleven.
    engine::StoreCommit commit;
    for (const RecordSlot& slot : kRecords) {
        slot.build();
    }
    commit.Commit();

    bInitSetting = true;
}

bool GameApplication::SaveDataAll() {
    engine::StoreCommit commit;
    for (const RecordSlot& slot : kRecords) {
        if (StoredRecord* record = slot.current(); record != nullptr && record->IsLoaded()) {
            record->SaveData();
        }
    }
    return commit.Commit();
}

void GameApplication::ApplicationDidEnterBackground() {
    // Before the first InitSetting there is no record to stamp or save, and nothing to report.
    if (bInitSetting) {
        callouts_->SaveLastPrevTime();
        SaveDataAll();
        callouts_->InsertUserData();
    }
    frame_->StopAnimation();
    if (bInitSetting) {
        callouts_->HotTimePush();
    }
    frame_->PauseScheduler();
    engine::Audio& audio = engine::CurrentAudio();
    audio.PauseAllEffects();
    audio.PauseMusic();
}

void GameApplication::ApplicationWillEnterForeground() {
    frame_->StartAnimation();
    if (bInitSetting) {
        callouts_->GetCurrentServerTime();
    }
    frame_->ResumeScheduler();
    engine::Audio& audio = engine::CurrentAudio();
    PlayerOptions& options = CurrentPlayerOptions();
    if (options.MusicOn()) {
        audio.ResumeMusic();
    }
    if (options.EffectsOn()) {
        audio.ResumeAllEffects();
    }
}

std::string GameApplication::DataForClude() {
    SaveDataAll();
    std::string text = "{";
    bool first = true;
    for (const auto& key : PayloadKeys()) {
        StoredRecord* record = RecordOf(key);
        std::string stored =
            record != nullptr ? record->DataToString() : GameData::getInstance()->GetDataStr(key);
        // A record with nothing stored is written as null, which a restore refuses, rather than
        // as nothing at all, which would make the whole payload unreadable.
        if (stored.empty()) {
            stored = "null";
        }
        if (!first) {
            text += ", ";
        }
        first = false;
        text += "\"" + key + "\":" + stored;
    }
    text += "}";
    engine::Log("DataForClude %s", text.c_str());
    return text;
}

bool GameApplication::LoadDataByCloud(const std::string& payload, std::string* error) {
    auto fail = [error](const std::string& why) {
        engine::LogWarning("LoadDataByCloud refused: %s", why.c_str());
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };

    JsonConverter* converter = JsonConverter::getInstance();
    std::shared_ptr<Dictionary> root = converter->dictionaryFrom(payload);
    if (!root) {
        return fail("the payload is not a JSON object; nothing restored");
    }
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& key : PayloadKeys()) {
        std::shared_ptr<Dictionary> member = GetDicFromDictionary(key, root.get());
        if (!member) {
            return fail("the payload has no record \"" + key +
                        "\" (or it is not an object); nothing restored");
        }
        members.emplace_back(key, converter->strFrom(member));
    }

    // The records take the payload through SetData, which needs them loaded.
    if (!AllRecordsLoaded()) {
        InitSetting();
    }
    // Every record of the payload, or none: the records' saves join one commit of the store.
    bool committed = false;
    std::string why;
    {
        engine::StoreCommit commit;
        try {
            for (const auto& [key, json] : members) {
                StoredRecord* record = RecordOf(key);
                record->SetData(json, true);
                record->SaveData();
            }
            committed = commit.Commit();
            if (!committed) {
                why = "cannot write the store (" +
                      engine::KeyValueStore::Shared().LastWriteError() + ")";
            }
        } catch (const std::exception& exception) {
            commit.Rollback();
            why = std::string("the restore stopped: ") + exception.what();
        }
    }
    if (!committed) {
        ReloadRecordsFromStore();
        return fail(why + "; nothing restored, the device keeps its game");
    }
    return true;
}
