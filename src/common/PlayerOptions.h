#pragma once

#include <memory>
#include <string>

// The player's own options that the common utilities honour: music, effects, notifications and the
// language in use. They live in the player's saved record (GameHelperData), which belongs to a
// layer above this one, so the application installs a source that reads that record. Until one is
// installed, the options are those of a fresh save: music and effects on, notifications allowed,
// and the device language normalised as a first run would (without storing anything).
class PlayerOptions {
public:
    virtual ~PlayerOptions() = default;
    virtual bool MusicOn() = 0;           // "bSound"
    virtual bool EffectsOn() = 0;         // "bEffect"
    virtual bool NotificationsOff() = 0;  // "bPush"
    // The language code every text lookup uses (GameHelper::GetLanguage).
    virtual std::string LanguageInUse() = 0;
};

PlayerOptions& CurrentPlayerOptions();
// Installs `options`; nullptr goes back to the fresh-save options.
void SetPlayerOptions(std::unique_ptr<PlayerOptions> options);
