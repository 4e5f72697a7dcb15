#include "app/GameApplication.h"

#include <algorithm>
#include <exception>

#include "app/GameHelperOptions.h"
#include "common/Enums.h"
#include "common/QuillCommon.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameLogicManager.h"
#include "logic/MoneyManager.h"
#include "logic/QuestManager.h"
#include "logic/ScoreManager.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
#include "net/ServerHelper.h"
#include "services/AdManager.h"
#include "services/GameHelper.h"
#include "services/ShopManager.h"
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

// Creates the record with its store key, hands it to its manager, loads it (an absent record
// stores its defaults at once) and resets the manager's run-time state.
template <class Record, class Manager>
Record* BuildRecord(Manager* manager) {
    auto record = std::make_unique<Record>(Record::KEY);
    Record* raw = record.get();
    manager->ReplaceData(std::move(record));
    raw->LoadData();
    manager->ResetTransient();
    return raw;
}

// The record a manager currently holds under `key`, or nullptr before the first InitSetting.
StoredRecord* RecordOf(const std::string& key) {
    if (key == GameHelperData::KEY)
        return GameHelper::getInstance()->GetData();
    if (key == CoolTimeData::KEY)
        return CoolTimeManager::getInstance()->GetData();
    if (key == MoneyData::KEY)
        return MoneyManager::getInstance()->GetData();
    if (key == AdData::KEY)
        return AdManager::getInstance()->GetData();
    if (key == ScoreData::KEY)
        return ScoreManager::getInstance()->GetData();
    if (key == QuestData::KEY)
        return QuestManager::getInstance()->GetData();
    if (key == StatData::KEY)
        return StatManager::getInstance()->GetData();
    if (key == TreasureData::KEY)
        return TreasureManager::getInstance()->GetData();
    if (key == SkillData::KEY)
        return SkillManager::getInstance()->GetData();
    if (key == ShopData::KEY)
        return ShopManager::getInstance()->GetData();
    if (key == GameLogicData::KEY)
        return GameLogicManager::getInstance()->GetData();
    return nullptr;
}

bool AllRecordsLoaded() {
    for (const auto& key : GameApplication::RecordKeys()) {
        StoredRecord* record = RecordOf(key);
        if (record == nullptr || !record->IsLoaded()) {
            return false;
        }
    }
    return true;
}

}  // namespace

// GameHelper's services save everything through the application object.
class GameApplication::HelperAppSeam : public AppSeam {
public:
    explicit HelperAppSeam(GameApplication& app) : app_(app) {}
    void SaveDataAll() override { app_.SaveDataAll(); }

private:
    GameApplication& app_;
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

const std::vector<std::string>& GameApplication::RecordKeys() {
    static const std::vector<std::string> keys = {"H_D", "C_D", "M_D", "A_D",  "S_D", "Q_D",
                                                  "T_D", "R_D", "I_D", "SH_D", "G_D"};
    return keys;
}

const std::vector<std::string>& GameApplication::PayloadKeys() {
    static const std::vector<std::string> keys = {"A_D", "M_D", "S_D",  "C_D", "Q_D", "T_D",
                                                  "R_D", "I_D", "SH_D", "G_D", "H_D"};
    return keys;
}

GameApplication::GameApplication()
    : frame_(std::make_unique<AppFrame>()),
      callouts_(std::make_unique<AppCallouts>()),
      helperSeam_(std::make_unique<HelperAppSeam>(*this)) {
    engine::Log("START 1");
    bInitSetting = false;
    liveApplication = this;
    GameHelper::getInstance()->SetAppSeam(helperSeam_.get());
}

GameApplication::~GameApplication() {
    if (liveApplication == this) {
        liveApplication = nullptr;
        GameHelper::getInstance()->SetAppSeam(nullptr);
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
    helper->bGameActive = false;
    helper->gameScene = nullptr;
    helper->titleScene = nullptr;
    helper->bVideoShowing = false;
    helper->bShareWait = false;

    BuildRecord<GameHelperData>(helper);  // its ResetTransient closes every popup flag
    BuildRecord<CoolTimeData>(CoolTimeManager::getInstance());
    BuildRecord<MoneyData>(MoneyManager::getInstance());
    BuildRecord<AdData>(AdManager::getInstance());
    BuildRecord<ScoreData>(ScoreManager::getInstance());
    BuildRecord<QuestData>(QuestManager::getInstance());
    BuildRecord<StatData>(StatManager::getInstance());
    BuildRecord<TreasureData>(TreasureManager::getInstance());
    BuildRecord<SkillData>(SkillManager::getInstance());
    // Older saves: the package-3 flag became a counter. LoadData already ran the repair; running
    // it here again keeps it in the launch order whatever the record does (it is idempotent).
    BuildRecord<ShopData>(ShopManager::getInstance())->RepairOlderSave();
    // Older saves: a negative friend-battle count and the missing dungeon HP cool-time.
    BuildRecord<GameLogicData>(GameLogicManager::getInstance())->RepairOlderSave();

    bInitSetting = true;
}

void GameApplication::SaveDataAll() {
    for (const auto& key : RecordKeys()) {
        if (StoredRecord* record = RecordOf(key); record != nullptr && record->IsLoaded()) {
            record->SaveData();
        }
    }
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
        engine::Log("LoadDataByCloud refused: %s", why.c_str());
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
    size_t restored = 0;
    try {
        for (const auto& [key, json] : members) {
            StoredRecord* record = RecordOf(key);
            record->SetData(json, true);
            record->SaveData();
            ++restored;
        }
    } catch (const std::exception& exception) {
        return fail("restore stopped after " + std::to_string(restored) +
                    " records: " + exception.what());
    }
    return true;
}
