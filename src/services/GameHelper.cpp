/*
 * Keeps the state shared across the whole process: session flags, the current scene pointers, the
 * settings record and four replaceable seams for the game, the title, the server and the
 * application. Code reaches all of it through the single instance. Each seam accessor falls back
 * to a default object, so a caller gets a usable reference whether or not a seam has been set. The
 * settings record has two sets of functions, chosen when the file is built by whether its header
 * exists.
 */
#include "services/GameHelper.h"

// The settings record lands with the record store; until then the helper holds none.
#if __has_include("store/records/GameHelperData.h")
#include "store/records/GameHelperData.h"
// Remembers which branch was taken, so that the destructor, GetData and ReplaceData further down
// are chosen as one matching set.
#define REALMTAP_HAVE_GAMEHELPERDATA 1
#else
// Gives the type a complete definition, which the deleter of std::unique_ptr needs wherever it is
// instantiated.
class GameHelperData {};
#endif

namespace {
// These live as long as the program, so the references the accessors return to them do not dangle.
GameSeam defaultGameSeam;
TitleSeam defaultTitleSeam;
ServerSeam defaultServerSeam;
AppSeam defaultAppSeam;
}  // namespace

GameHelper* GameHelper::getInstance() {
    static GameHelper* instance = new GameHelper();
    return instance;
}

GameHelper::GameHelper() = default;

#ifdef REALMTAP_HAVE_GAMEHELPERDATA
// Defaulted here and not in the class, because destroying the record needs its complete type.
GameHelper::~GameHelper() = default;
GameHelperData* GameHelper::GetData() {
    return record_.get();
}
// Frees the record held before, so pointers from an earlier GetData end here.
void GameHelper::ReplaceData(std::unique_ptr<GameHelperData> record) {
    record_ = std::move(record);
}
#else
GameHelper::~GameHelper() {
    record_.release();
}
// In this branch the answer is null whatever ReplaceData was given, so callers have to cope with
// having no record.
GameHelperData* GameHelper::GetData() {
    return nullptr;
}
void GameHelper::ReplaceData(std::unique_ptr<GameHelperData> record) {
    record.release();
}
#endif

// Two flags restart as true, bOnline and bOfflineRewardCheck; the others restart as false. The
// scene and popup pointers are only forgotten, not deleted, and the record and the seams are kept.
void GameHelper::ResetTransient() {
    bPopupOpen = false;
    bSignInWait = false;
    popupParent = nullptr;
    gameScene = nullptr;
    titleScene = nullptr;
    bGamePopupOpen = false;
    bTitleActive = false;
    bGameActive = false;
    bShareWait = false;
    bVideoShowing = false;
    bOnline = true;
    bClockAbuse = false;
    bOfflineRewardCheck = true;
    bOfflineReward = false;
}

void GameHelper::NotifyPopup(engine::Node*, const std::string&, bool, std::optional<PopupButton>) {}
void GameHelper::SelectPopup(engine::Node*, const std::string&, bool, PopupButton,
                             std::optional<PopupButton>) {}
void GameHelper::SelectPopupAd(engine::Node*, const std::string&, bool, PopupButton,
                               std::optional<PopupButton>) {}
void GameHelper::ShowChoice(engine::Node*, const std::string&, bool, PopupButton,
                            std::optional<PopupButton>, int, float) {}
void GameHelper::ToastPopup(engine::Node*, const std::string&, float, PopupColour) {}
void GameHelper::ToastClose() {}
void GameHelper::ClosePopup() {}
void GameHelper::ClosePopupAfterShowOption() {}
bool GameHelper::CheckTagShowing(engine::Node*, int) {
    return false;
}
void GameHelper::PausePopup(engine::Node*, bool) {}
void GameHelper::PauseLeft() {}
void GameHelper::PauseRight() {}
void GameHelper::GoogleLogIn(engine::Node*) {}
void GameHelper::CheckGoogleLoginDoingStatus() {}
void GameHelper::ShowLeaderboard() {}
void GameHelper::AchievementsClear(const std::string&) {}
void GameHelper::RecordScore(const std::string&, const std::string&) {}
void GameHelper::SaveDataByLumen() {}
void GameHelper::LoadDataByLumen() {}
void GameHelper::SaveDataServer() {}
void GameHelper::LoadDataServer() {}
void GameHelper::SetTempID() {}
std::string GameHelper::GetUserIdFromOS() {
    return {};
}
void GameHelper::SetUserIdForPushAnalysis() {}
void GameHelper::SetDataOk() {}
void GameHelper::CheckDay() {}
void GameHelper::ChangeLanguageAndReboot(LAN_TYPE) {}
void GameHelper::JpReward() {}
void GameHelper::ReviewNudgePopup(engine::Node*) {}
void GameHelper::GoReviewFromNudge() {}
bool GameHelper::IsBuyEnable(MONEY_TYPE, double) {
    return false;
}
void GameHelper::ShowNotiPopup() {}

// The seam is borrowed, not owned. Its owner must set null, which brings the default back, before
// destroying it; the same holds for the other three setters.
void GameHelper::SetGameSeam(GameSeam* seam) {
    gameSeam_ = seam;
}
void GameHelper::SetTitleSeam(TitleSeam* seam) {
    titleSeam_ = seam;
}
void GameHelper::SetServerSeam(ServerSeam* seam) {
    serverSeam_ = seam;
}
void GameHelper::SetAppSeam(AppSeam* seam) {
    appSeam_ = seam;
}
// The choice is made on each call, so a reference kept across a setter call may still lead to the
// old seam.
GameSeam& GameHelper::Game() {
    return gameSeam_ ? *gameSeam_ : defaultGameSeam;
}
TitleSeam& GameHelper::Title() {
    return titleSeam_ ? *titleSeam_ : defaultTitleSeam;
}
ServerSeam& GameHelper::Server() {
    return serverSeam_ ? *serverSeam_ : defaultServerSeam;
}
AppSeam& GameHelper::App() {
    return appSeam_ ? *appSeam_ : defaultAppSeam;
}
