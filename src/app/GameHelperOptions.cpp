/*
 * Answers each option query by asking GameHelper afresh, keeping no copy here.
 */
#include "app/GameHelperOptions.h"

#include "logic/GameHelper.h"
#include "store/records/GameHelperData.h"

namespace {
GameHelperData* Record() {
    return GameHelper::getInstance()->GetData();
}
}  // namespace

// The null test must stay first: it short-circuits the dereference.
bool GameHelperOptions::MusicOn() {
    return Record() == nullptr || Record()->bSound;
}

bool GameHelperOptions::EffectsOn() {
    return Record() == nullptr || Record()->bEffect;
}

// A set bPush means notifications are off; a null record gives false.
bool GameHelperOptions::NotificationsOff() {
    return Record() != nullptr && Record()->bPush;
}

std::string GameHelperOptions::LanguageInUse() {
    return GameHelper::getInstance()->GetLanguage();
}
