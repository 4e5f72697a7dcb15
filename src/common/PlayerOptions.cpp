/*
 * Holds the one set of player options that the process reads, starting with defaults and
 * replaceable at run time.
 */
#include "common/PlayerOptions.h"

#include "common/QuillCommon.h"

namespace {

// The options of a fresh save, used before the application installs the player's record.
class FreshSaveOptions : public PlayerOptions {
public:
    bool MusicOn() override { return true; }
    bool EffectsOn() override { return true; }
    bool NotificationsOff() override { return false; }
    std::string LanguageInUse() override {
        return QuillCommon::NormalizeLanguage(QuillCommon::getInstance()->GetLanguage());
    }
};

std::unique_ptr<PlayerOptions>& OptionsSlot() {
    static std::unique_ptr<PlayerOptions> slot = std::make_unique<FreshSaveOptions>();
    return slot;
}

}  // namespace

PlayerOptions& CurrentPlayerOptions() {
    return *OptionsSlot();
}

// Replacing the slot's content destroys the previous options, so a reference obtained from
// CurrentPlayerOptions must not be kept across this call.
void SetPlayerOptions(std::unique_ptr<PlayerOptions> options) {
    OptionsSlot() = options ? std::move(options) : std::make_unique<FreshSaveOptions>();
}
