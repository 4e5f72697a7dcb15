// The companion tab through the play scene: the owned list and the recruit offer, each button
// sent to the companion rules and the list drawn again after each change; the popups; and what a
// damaged save's companion list shows.

#include <limits>

#include "PlaySceneFixture.h"
#include "scene/CompanionTabView.h"

namespace {

class CompanionTab : public PlaySceneTest {
protected:
    // The play scene with the companion tab selected and the deck shown.
    void OpenTab() {
        Settings()->bFF = true;  // the first visit's notice was seen
        Start();
        Game()->TouchMainBtn(BTN_FRIEND);
        Advance(0.5);
        ASSERT_NE(Tab(), nullptr);
    }

    static CompanionTabView* Tab() {
        auto found = engine::FindInTree(
            *engine::Director::getInstance()->RunningScene(),
            [](engine::Node& n) { return dynamic_cast<CompanionTabView*>(&n) != nullptr; });
        return found.empty() ? nullptr : static_cast<CompanionTabView*>(found.front());
    }

    // The drawn row of companion `id`, or nullptr.
    static engine::Node* Row(double id) {
        auto found = engine::FindInTree(*Tab(), [id](engine::Node& n) {
            return n.Tag() == static_cast<int>(id) + CompanionTabView::kRowTagBase &&
                   n.Parent() != nullptr && n.Parent()->Tag() != n.Tag();
        });
        return found.empty() ? nullptr : found.front();
    }
    static int RowCount() {
        return static_cast<int>(engine::FindInTree(*Tab(), [](engine::Node& n) {
                                    return n.Tag() >= CompanionTabView::kRowTagBase;
                                }).size());
    }

    // An owned companion of the player's race, as a dungeon would grant it; its id.
    static double Grant(int index, int grade, int level, bool inDeck = false) {
        FriendItem item;
        item.nRaceType = Settings()->nChrType;
        item.nRaceId = index;
        item.nGrade = grade;
        item.nChrLevel = level;
        item.nStep = index;
        item.nName = "friend" + std::to_string(index);
        SkillManager* skills = SkillManager::getInstance();
        skills->InsertFriendGet(item);
        FriendItem* added = skills->GetData()->arFriendList.back().get();
        added->bAttackMode = inDeck;
        return added->nItemId;
    }

    static void Press(engine::Node* root, const std::string& caption) {
        engine::MenuItem* button = ButtonIn(root, caption);
        ASSERT_NE(button, nullptr) << caption;
        TapOn(button);
    }
};

TEST_F(CompanionTab, TheTabIsThePortWhileItIsSelected) {
    OpenTab();
    EXPECT_TRUE(Ports::Companions().IsInstalled());
    EXPECT_NE(LabelWith("0/10"), nullptr);
    EXPECT_NE(ButtonWith("buy_friend!"), nullptr);
    EXPECT_NE(ButtonWith("friend_dic!"), nullptr);
    Game()->TouchMainBtn(BTN_INFO);
    EXPECT_FALSE(Ports::Companions().IsInstalled());
    EXPECT_EQ(Tab(), nullptr);
}

// Recruited from the board (the very first offer is free), levelled, evolved with its partner
// and dismissed: the list drawn again each time.
TEST_F(CompanionTab, RecruitLevelEvolveAndDismissThroughTheScreens) {
    OpenTab();
    TapOn(ButtonWith("buy_friend!"));
    ASSERT_TRUE(Tab()->IsOfferShown());
    EXPECT_EQ(engine::FindInTree(*Tab(),
                                 [](engine::Node& n) {
                                     auto* label = dynamic_cast<engine::Label*>(&n);
                                     return label != nullptr && label->String() == "free!";
                                 })
                  .size(),
              3u)
        << "every row of the first offer is free";
    EXPECT_NE(engine::FindText(*Tab(), "friends_cooltime! 06:00:00"), nullptr);
    const double gold = Player()->nGold;
    SkillData* record = SkillManager::getInstance()->GetData();
    double firstOffer = -1;
    for (const auto& item : record->arFriendList) {
        if (item->nRaceId == 4 && !item->bBuy) {
            firstOffer = item->nItemId;
        }
    }
    ASSERT_GE(firstOffer, 0);
    Press(Row(firstOffer), "free!");
    EXPECT_TRUE(SkillManager::getInstance()->GetFriendItem(firstOffer)->bBuy);
    EXPECT_EQ(Player()->nGold, gold);
    EXPECT_EQ(Row(firstOffer), nullptr) << "the offer shows only what is still offered";
    EXPECT_EQ(RowCount(), 2);

    // Back to the owned list: the recruit, at grade 7 level 10, is due an evolution.
    TapOn(engine::FindInTree(*Tab(), [](engine::Node& n) {
              auto* item = dynamic_cast<engine::MenuItemImage*>(&n);
              return item != nullptr && item->NormalImage() != nullptr &&
                     item->NormalImage()->RequestedImage() == "exit.png";
          }).front());
    EXPECT_FALSE(Tab()->IsOfferShown());
    EXPECT_NE(LabelWith("1/10"), nullptr);
    Press(Row(firstOffer), "evolution!");
    EXPECT_TRUE(PopupShows("need_friend!")) << "no identical partner yet";
    TapOn(ButtonIn(TopPopup(), "ok!"));
    EXPECT_FALSE(Helper()->bPopupOpen);

    // A level up on a level-1 companion: gold paid, the row drawn again at level 2.
    const double young = Grant(0, 1, 1);
    Game()->TouchMainBtn(BTN_INFO);
    Game()->TouchMainBtn(BTN_FRIEND);
    Advance(0.5);
    Player()->nGold = 1000;
    Press(Row(young), "levelup!");
    EXPECT_EQ(SkillManager::getInstance()->GetFriendItem(young)->nChrLevel, 2);
    EXPECT_EQ(Player()->nGold, 997);
    EXPECT_NE(engine::FindText(*Row(young), "LV 2"), nullptr);

    // The evolution with an identical partner: the partner's row goes at once, the success popup
    // ends the animation, the list is drawn again with the evolved companion at index 5.
    const double partner = Grant(4, 7, 10);
    record->arFriendList.back()->nRaceType =
        SkillManager::getInstance()->GetFriendItem(firstOffer)->nRaceType;
    Game()->TouchMainBtn(BTN_INFO);
    Game()->TouchMainBtn(BTN_FRIEND);
    Advance(0.5);
    Player()->nGem = 5000;
    const double price = SkillManager::getInstance()->GetEvolutionPrice(
        *SkillManager::getInstance()->GetFriendItem(firstOffer));
    Press(Row(firstOffer), "evolution!");
    EXPECT_EQ(SkillManager::getInstance()->GetFriendItem(partner), nullptr);
    EXPECT_EQ(Row(partner), nullptr);
    EXPECT_EQ(Player()->nGem, 5000 - price);
    Advance(1.2);
    EXPECT_TRUE(PopupShows("success_evol!"));
    const FriendItem* evolved = SkillManager::getInstance()->GetFriendItem(firstOffer);
    EXPECT_EQ(evolved->nRaceId, 5);
    EXPECT_EQ(evolved->nGrade, 1);
    EXPECT_NE(ButtonIn(Row(firstOffer), "levelup!"), nullptr);
    TapOn(ButtonIn(TopPopup(), "ok!"));

    // Dismissed: a deck member is refused; after "rest" the confirmation pays and the row goes.
    SkillManager::getInstance()->GetFriendItem(young)->bAttackMode = true;
    Game()->TouchMainBtn(BTN_INFO);
    Game()->TouchMainBtn(BTN_FRIEND);
    Advance(0.5);
    // (The weakest row hangs below the window: its help button is pressed for it.)
    Tab()->ShowStatusInfo(young);
    ASSERT_TRUE(PopupShows("f_fire!"));
    TapOn(ButtonIn(TopPopup(), "f_fire!"));
    EXPECT_TRUE(ToastShows("battle_fire!"));
    Advance(2.5);
    SkillManager::getInstance()->GoRest(young);
    EXPECT_FALSE(SkillManager::getInstance()->GetFriendItem(young)->bAttackMode);
    ASSERT_NE(ButtonIn(Row(young), "battle_in!"), nullptr) << "the row was drawn again";
    Tab()->ShowFirePopup(young);
    ASSERT_TRUE(PopupShows("fire_ment!"));
    const double silver = Player()->nSilver;
    TapOn(ButtonIn(TopPopup(), "f_fire!"));
    EXPECT_EQ(SkillManager::getInstance()->GetFriendItem(young), nullptr);
    EXPECT_EQ(Row(young), nullptr);
    EXPECT_GE(Player()->nSilver, silver);
    EXPECT_TRUE(ToastShows("fire_done!"));
}

TEST_F(CompanionTab, TheGodAtTheTopIsRebornForItsGemPrice) {
    OpenTab();
    const double god = Grant(10, 7, 10);
    SkillData* record = SkillManager::getInstance()->GetData();
    FriendItem* item = SkillManager::getInstance()->GetFriendItem(god);
    item->nReborn = 2;
    item->nStep = 32;
    Tab()->RedrawFriendList();
    EXPECT_NE(ButtonIn(Row(god), "restart!"), nullptr);
    EXPECT_NE(engine::FindText(*Row(god), "300"), nullptr) << "100 x rebirths + 100 gems";
    (void)record;
}

TEST_F(CompanionTab, TheOfferRedrawsItselfWhenItsCoolTimeRunsOut) {
    OpenTab();
    TapOn(ButtonWith("buy_friend!"));
    SkillData* record = SkillManager::getInstance()->GetData();
    std::vector<double> before;
    for (const auto& item : record->arFriendList) {
        before.push_back(item->nItemId);
    }
    CoolTimeItem* cool = CoolTimeManager::getInstance()->GetCoolTimeItem("CoolTimeFriend");
    ASSERT_NE(cool, nullptr);
    cool->nNowCoolTimeSec = cool->nCoolTime - 1;
    Advance(2.1);
    ASSERT_TRUE(Tab()->IsOfferShown());
    int fresh = 0;
    for (const auto& item : record->arFriendList) {
        fresh += std::find(before.begin(), before.end(), item->nItemId) == before.end() ? 1 : 0;
    }
    EXPECT_EQ(fresh, 3) << "a new offer within a second or two";
}

TEST_F(CompanionTab, TheDictionaryDimsWhatIsNotOwnedAndClosesWithBack) {
    OpenTab();
    Grant(2, 1, 1);
    TapOn(ButtonWith("friend_dic!"));
    ASSERT_TRUE(Helper()->bPopupOpen);
    engine::Node* board = TopPopup();
    ASSERT_NE(engine::FindText(*board, "god_name!"), nullptr);
    int dimmed = 0;
    for (engine::Node* node :
         engine::FindInTree(*board, [](engine::Node& n) { return n.Opacity() == 150; })) {
        (void)node;
        ++dimmed;
    }
    // The player's race shows indexes 0..2 at full opacity; everything else is dimmed.
    EXPECT_EQ(dimmed, 33 - 3);
    Back();
    EXPECT_FALSE(Helper()->bPopupOpen);
}

// A damaged save: companions of unknown races or indexes get no row, at most ten rows are drawn,
// and counters at the end of the 32-bit range draw without trouble.
TEST_F(CompanionTab, AHostileCompanionListShowsWhatIsSound) {
    SkillData* record = SkillManager::getInstance()->GetData();
    auto add = [&](double id, int race, int index, int level) {
        auto item = std::make_shared<FriendItem>();
        item->nItemId = id;
        item->nRaceType = race;
        item->nRaceId = index;
        item->nGrade = std::numeric_limits<int>::max();
        item->nChrLevel = level;
        item->nStep = std::numeric_limits<int>::max();
        item->nReborn = std::numeric_limits<int>::max();
        item->nPrice = 1e300;
        item->nPriceType = 99;
        item->nAttack = 15 - id;
        item->bBuy = true;
        record->arFriendList.push_back(item);
    };
    add(1, 9, 0, 1);            // no such race
    add(2, RACE_HUMAN, 42, 1);  // no such index
    add(3, RACE_ELF, -1, 1);    // below the first index
    for (int i = 4; i < 18; ++i) {
        add(i, RACE_HUMAN, i % 11, std::numeric_limits<int>::max());
    }
    OpenTab();
    EXPECT_EQ(RowCount(), CompanionTabView::kMaxOwnedRows);
    EXPECT_EQ(Row(1), nullptr);
    EXPECT_EQ(Row(2), nullptr);
    EXPECT_EQ(Row(3), nullptr);
    EXPECT_NE(Row(4), nullptr);
    Advance(2);  // the once-a-second refresh over the damaged rows
    Tab()->ShowStatusInfo(4);
    EXPECT_TRUE(Helper()->bPopupOpen);
    Back();
}

}  // namespace
