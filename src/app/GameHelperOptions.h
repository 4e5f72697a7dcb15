#pragma once

#include "common/PlayerOptions.h"

// The player's options read from GameHelper's settings record ("bSound", "bEffect", "bPush") and
// the language in use from GameHelper::GetLanguage. Without a record yet, the fresh-save options.
class GameHelperOptions : public PlayerOptions {
public:
    bool MusicOn() override;
    bool EffectsOn() override;
    bool NotificationsOff() override;
    std::string LanguageInUse() override;
};
