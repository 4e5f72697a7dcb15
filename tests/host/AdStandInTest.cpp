#include "host/AdStandIn.h"

#include "engine/KeyValueStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class AdStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps apart the tests that ctest runs at once: two of them started in
        // the same millisecond draw the same seed, and the sanitizers' allocator gives their
        // fixtures the same address.
        folder_ = fs::temp_directory_path() /
                  ("adstandin-" + std::to_string(::getpid()) + "-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(folder_);
        ads.Reset();
        ads.SetOfferWallFolder(folder_.string());
        ads.SetViewer([this](AdStandIn::Panel panel, int placement) {
            shown.push_back({panel, placement});
        });
    }
    void TearDown() override {
        ads.Reset();
        fs::remove_all(folder_);
    }
    std::string Ask(const std::string& method) { return ads.Call(method, {}).value_or("none"); }

    AdStandIn& ads = AdStandIn::Instance();
    fs::path folder_;
    std::vector<std::pair<AdStandIn::Panel, int>> shown;
};

TEST_F(AdStandInTest, AVideoAnswersAsAnAdNetworkWouldWatchedOrClosedEarly) {
    struct Case {
        bool watched;
        const char* rewarded;
    };
    for (const Case c : {Case{true, "1"}, Case{false, "0"}}) {
        SCOPED_TRACE(c.watched ? "watched" : "closed early");
        shown.clear();
        EXPECT_EQ(Ask("HasVideoAd"), "1");
        EXPECT_EQ(ads.Call("ShowVideoAd", {"2"}), "");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first, AdStandIn::Panel::Video);
        EXPECT_EQ(shown[0].second, 2);
        EXPECT_EQ(Ask("HasVideoAd"), "0");  // one at a time
        EXPECT_EQ(Ask("FinishRewardVideo"), "0");
        EXPECT_EQ(Ask("GetVideoRewardStatus"), "0");
        c.watched ? ads.Watched() : ads.ClosedEarly();
        ads.Watched();  // a late second report changes nothing
        EXPECT_EQ(Ask("FinishRewardVideo"), "1");
        EXPECT_EQ(Ask("GetVideoRewardStatus"), c.rewarded);
    }
}

TEST_F(AdStandInTest, TheOtherAdvertisementsAskForTheirPanels) {
    ads.Call("ShowMiddleAd", {"2"});
    ads.Call("HideMiddleAd", {});
    ads.Call("ShowFullAd", {"2"});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].first, AdStandIn::Panel::Middle);
    EXPECT_EQ(shown[1].first, AdStandIn::Panel::HideMiddle);
    EXPECT_EQ(shown[2].first, AdStandIn::Panel::Full);
    EXPECT_EQ(ads.Call("OpenURL", {}), std::nullopt);  // not an ad method
}

TEST_F(AdStandInTest, OfferWallCreditsAreTakenOnceOldestFirstPerWall) {
    EXPECT_EQ(Ask("GetOfferWallResult"), "nothing_data");  // no folder yet
    std::string error;
    ASSERT_TRUE(AdStandIn::GrantOfferWall(folder_.string(), 1, 30, error)) << error;
    ASSERT_TRUE(AdStandIn::GrantOfferWall(folder_.string(), 2, 7, error)) << error;
    ASSERT_TRUE(AdStandIn::GrantOfferWall(folder_.string(), 1, 45, error)) << error;
    // A damaged credit is dropped, never paid.
    std::ofstream(folder_ / "wall1-0.gems") << "lots";
    EXPECT_EQ(Ask("GetOfferWallResult"), "30");
    EXPECT_EQ(Ask("GetOfferWallResult"), "45");
    EXPECT_EQ(Ask("GetOfferWallResult"), "nothing_data");
    EXPECT_EQ(Ask("GetOfferWallResult2"), "7");
    EXPECT_EQ(Ask("GetOfferWallResult2"), "nothing_data");
    EXPECT_TRUE(fs::is_empty(folder_));
}

// The credits are read beside the store the game has open, and from a folder set in its place:
// whichever holds now, also after switching between them several times.
TEST_F(AdStandInTest, OfferWallCreditsComeFromTheFolderThatHoldsNow) {
    const fs::path storeA = folder_ / "a", storeB = folder_ / "b", set = folder_ / "set";
    std::string error;
    ASSERT_TRUE(AdStandIn::GrantOfferWall((storeA / "offerwall").string(), 1, 11, error)) << error;
    ASSERT_TRUE(AdStandIn::GrantOfferWall((storeB / "offerwall").string(), 1, 22, error)) << error;
    ASSERT_TRUE(AdStandIn::GrantOfferWall(set.string(), 1, 33, error)) << error;
    ASSERT_TRUE(AdStandIn::GrantOfferWall(set.string(), 1, 34, error)) << error;
    struct Step {
        std::string folder;  // empty: the store's
        fs::path store;
        const char* answer;
    };
    const Step steps[] = {
        {"", storeA / "store.kv", "11"},
        {"", storeA / "store.kv", "nothing_data"},
        {set.string(), storeA / "store.kv", "33"},
        {"", storeB / "store.kv", "22"},
        {set.string(), storeB / "store.kv", "34"},
        {"", storeB / "store.kv", "nothing_data"},
        {"", "", "nothing_data"},  // an in-memory store has no folder
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.folder + " | " + step.store.string());
        fs::create_directories(step.store.empty() ? folder_ : step.store.parent_path());
        ASSERT_TRUE(engine::KeyValueStore::OpenShared(step.store.string()));
        ads.SetOfferWallFolder(step.folder);
        EXPECT_EQ(Ask("GetOfferWallResult"), step.answer);
    }
    engine::KeyValueStore::OpenShared("");
}

}  // namespace
