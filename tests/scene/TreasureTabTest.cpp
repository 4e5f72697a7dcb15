// The treasure tab through the play scene: a pick from the pick popup, a level up on a row with
// its bonus shown, the dictionary, and what a damaged save's treasure list shows.

#include <limits>

#include "PlaySceneFixture.h"
#include "scene/TreasureTabView.h"

namespace {

class TreasureTab : public PlaySceneTest {
protected:
    void OpenTab() {
        Settings()->bFT = true;
        Start();
        Game()->TouchMainBtn(BTN_TREASURE);
        Advance(0.5);
        ASSERT_NE(Tab(), nullptr);
    }
    static TreasureTabView* Tab() {
        auto found = engine::FindInTree(
            *engine::Director::getInstance()->RunningScene(),
            [](engine::Node& n) { return dynamic_cast<TreasureTabView*>(&n) != nullptr; });
        return found.empty() ? nullptr : static_cast<TreasureTabView*>(found.front());
    }
    static engine::Node* Row(int id) {
        return engine::FindInTree(
                   *Tab(),
                   [id](engine::Node& n) {
                       return n.Tag() == TreasureTabView::kRowTagBase + id;
                   }).empty()
                   ? nullptr
                   : engine::FindInTree(*Tab(), [id](engine::Node& n) {
                         return n.Tag() == TreasureTabView::kRowTagBase + id;
                     }).front();
    }
    static int RowCount() {
        return static_cast<int>(engine::FindInTree(*Tab(), [](engine::Node& n) {
                                    return n.Tag() > TreasureTabView::kRowTagBase;
                                }).size());
    }
    static TreasureItem* Definition(int id) {
        return TreasureManager::treasure_data_find(TreasureManager::getInstance()->GetData(), id);
    }
};

TEST_F(TreasureTab, APickFromThePopupThenALevelUpWithItsBonusShown) {
    OpenTab();
    EXPECT_TRUE(Ports::Treasures().IsInstalled());
    EXPECT_NE(LabelWith("0/17"), nullptr);

    // The first picks are free: the popup asks 0 gems; the roll 1 picks "MY_ATK" (id 1).
    TapOn(ButtonWith("pick_treasure!"));
    ASSERT_TRUE(Helper()->bPopupOpen);
    ASSERT_NE(engine::FindText(*TopPopup(), "0"), nullptr);
    engine::SetFreshRandomFactory(
        [] { return std::make_unique<engine::ScriptedBits>(std::vector<std::uint32_t>{0}); });
    TapOn(ButtonIn(TopPopup(), "gotchar!"));
    EXPECT_TRUE(PopupShows("get_treasure!")) << "the notice of the pick";
    Helper()->ClosePopup();
    EXPECT_NE(LabelWith("1/17"), nullptr) << "the list was drawn again";
    ASSERT_NE(Row(1), nullptr);
    EXPECT_NE(engine::FindText(*Row(1), "LV 1/100   attack! +1"), nullptr);

    // The paid level up: gold taken, the row drawn again with the new level and bonus.
    Player()->nGold = 60;
    TapOn(ButtonIn(Row(1), "levelup!"));
    EXPECT_EQ(Player()->nGold, 10);
    EXPECT_EQ(Definition(1)->nNowLevel, 2);
    EXPECT_NE(engine::FindText(*Row(1), "LV 2/100   attack! +2"), nullptr);
    EXPECT_NE(engine::FindText(*Row(1), "150"), nullptr) << "the next price";

    // Too little gold: refused with its notice, nothing changes.
    TapOn(ButtonIn(Row(1), "levelup!"));
    EXPECT_TRUE(PopupShows("need_gold!"));
    EXPECT_EQ(Definition(1)->nNowLevel, 2);
    Helper()->ClosePopup();

    // Switching the tab away takes the port with it.
    Game()->TouchMainBtn(BTN_INFO);
    EXPECT_FALSE(Ports::Treasures().IsInstalled());
}

TEST_F(TreasureTab, EffectLinesFollowTheTypeKey) {
    struct Case {
        const char* type;
        double value;
        const char* text;
    };
    for (const Case& c :
         {Case{"MY_ATK", 2, "attack! +2"}, Case{"MY_CRITICAL", 0.5, "critical! +0.5%"},
          Case{"MY_AVOID", 1, "avoid! +1%"}, Case{"MY_REBORN", 3, "reborn_rate! +3%"},
          Case{"AUTO_TIME", 10, "doing_time! +10"}, Case{"IN_GAME_GOLD", 5, "get_gold! +5"},
          Case{"IN_GAME_GEM", 1, "get_gem! +1"}}) {
        TreasureItem item;
        item.strTreasure_type = c.type;
        item.nVal = c.value;
        EXPECT_EQ(TreasureTabView::EffectText(item), c.text) << c.type;
    }
}

TEST_F(TreasureTab, TheDictionaryDimsWhatIsNotOwned) {
    TreasureManager::getInstance()->DoPickTreasure(5);
    OpenTab();
    TapOn(ButtonWith("treasure_dic!"));
    ASSERT_TRUE(Helper()->bPopupOpen);
    EXPECT_EQ(
        engine::FindInTree(*TopPopup(), [](engine::Node& n) { return n.Opacity() == 150; }).size(),
        16u);
    TapOn(ButtonIn(TopPopup(), "ok!"));
    EXPECT_FALSE(Helper()->bPopupOpen);
}

// A damaged save: owned ids without a definition, the same id twice, more entries than there
// are treasures and levels at the end of the range.
TEST_F(TreasureTab, AHostileTreasureListShowsWhatIsSound) {
    TreasureData* record = TreasureManager::getInstance()->GetData();
    for (int id : {99, -3, 0, 4, 4, 4}) {
        auto owned = std::make_shared<TreasureBuyItem>();
        owned->nTreasure_id = id;
        record->arTreasureBuyList.push_back(owned);
    }
    for (int id = 1; id <= 17; ++id) {
        auto owned = std::make_shared<TreasureBuyItem>();
        owned->nTreasure_id = id;
        record->arTreasureBuyList.push_back(owned);
    }
    Definition(4)->nNowLevel = std::numeric_limits<int>::max();
    Definition(4)->nPrice = 1e300;
    Definition(6)->nVal = -1e308;
    OpenTab();
    EXPECT_EQ(RowCount(), 17);
    EXPECT_EQ(Row(99), nullptr);
    EXPECT_EQ(ButtonIn(Row(4), "levelup!"), nullptr) << "past the top level: no button";
    Advance(2);  // the once-a-second refresh
    EXPECT_NE(LabelWith("17/17"), nullptr);
}

}  // namespace
