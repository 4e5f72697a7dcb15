#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "logic/ScreenPorts.h"

namespace {

class CountingPlay : public PlayScreen {
public:
    void UpdateGem() override { ++gems; }
    int gems = 0;
};

TEST(ScreenPortsTest, AnUninstalledPortDoesNothingAndAnswersNeutrally) {
    // The rest means nothing if an earlier test left a screen installed, so this stops the test.
    ASSERT_FALSE(Ports::Play().IsInstalled());
    Ports::Play().Get().UpdateGem();
    EXPECT_EQ(Ports::Play().Get().PopupLayer(), nullptr);
    EXPECT_FALSE(Ports::Play().Get().IsDeckSliding());
    EXPECT_TRUE(Ports::Play().Get().IsEnemyDefeated());
    EXPECT_FALSE(Ports::Ads().Get().HasVideoAd());
    bool ran = false;
    Ports::Play().Get().CheckUseGem(10, [&] { ran = true; });
    EXPECT_FALSE(ran) << "an uninstalled play scene confirms no spending";
}

TEST(ScreenPortsTest, TheGuardUninstallsWhenItsOwnerGoes) {
    // Outlives the guard's block, so its count can still be read after the port is released.
    CountingPlay play;
    {
        PortGuard<PlayScreen> guard = Ports::Play().Install(play);
        EXPECT_TRUE(Ports::Play().IsInstalled());
        Ports::Play().Get().UpdateGem();
    }
    EXPECT_FALSE(Ports::Play().IsInstalled());
    Ports::Play().Get().UpdateGem();
    EXPECT_EQ(play.gems, 1);
}

// A new play scene is built while the old one still exists; whichever order they go in, the one
// left is used and nothing points at the one released.
TEST(ScreenPortsTest, OverlappingScreensUseTheNewestLeft) {
    // Both release orders run with fresh screens. Dropping the old one leaves the new in use, with
    // count 2; dropping the new one brings the old back, with count 1.
    for (bool oldGoesFirst : {true, false}) {
        CountingPlay oldScene, newScene;
        // Held by pointer so that either guard can be released first; as plain locals their order
        // would be fixed.
        auto oldGuard = std::make_unique<PortGuard<PlayScreen>>(Ports::Play().Install(oldScene));
        auto newGuard = std::make_unique<PortGuard<PlayScreen>>(Ports::Play().Install(newScene));
        Ports::Play().Get().UpdateGem();
        EXPECT_EQ(newScene.gems, 1);
        if (oldGoesFirst) {
            oldGuard.reset();
            Ports::Play().Get().UpdateGem();
            EXPECT_EQ(newScene.gems, 2);
        } else {
            newGuard.reset();
            Ports::Play().Get().UpdateGem();
            EXPECT_EQ(oldScene.gems, 1);
        }
        oldGuard.reset();
        newGuard.reset();
        EXPECT_FALSE(Ports::Play().IsInstalled());
    }
}

TEST(ScreenPortsTest, AMovedGuardUninstallsOnce) {
    CountingPlay play;
    PortGuard<PlayScreen> kept;
    {
        PortGuard<PlayScreen> first = Ports::Play().Install(play);
        kept = std::move(first);
    }
    EXPECT_TRUE(Ports::Play().IsInstalled()) << "the moved-from guard released nothing";
    kept.Release();
    EXPECT_FALSE(Ports::Play().IsInstalled());
    // A second Release must be harmless, since the destructor follows later as well.
    kept.Release();
    EXPECT_FALSE(Ports::Play().IsInstalled());
}

}  // namespace
