#include <gtest/gtest.h>

#include <cmath>

#include "engine/Log.h"
#include "logic/CollectionRulesFixture.h"

namespace {

// Records what the treasure rules ask of the tab.
class RecordingTab : public TreasureTab {
public:
    void RedrawList() override { calls.push_back("list"); }
    void RedrawRow(int id) override { calls.push_back("row " + std::to_string(id)); }
    void ShowPickPopup(int price) override { calls.push_back("pick " + std::to_string(price)); }
    void RemovePickPopup() override { calls.push_back("close pick"); }
    void ShowDictionary() override { calls.push_back("dic"); }
    void RemoveDictionary() override { calls.push_back("close dic"); }
    std::vector<std::string> calls;
};

// The main deck of the play scene, which may be sliding.
class SlidingDeck : public PlayScreen {
public:
    bool IsDeckSliding() override { return sliding; }
    bool sliding = false;
};

void CaptureLog(const std::string& line, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(line);
}

class TreasureTest : public CollectionRulesTest {
protected:
    void SetUp() override {
        CollectionRulesTest::SetUp();
        tabPort_ = Ports::Treasures().Install(tab);
    }
    void TearDown() override {
        engine::SetLogSink(nullptr, nullptr);
        CollectionRulesTest::TearDown();
    }

    // A pick whose generator draws `raw` (after any raws scripted before).
    int PickWithRaw(std::uint32_t raw) {
        fresh_->Add(raw);
        return treasure->PickTreasureReal();
    }
    TreasureItem& Definition(int id) {
        TreasureItem* item = TreasureManager::treasure_data_find(Treasure(), id);
        EXPECT_NE(item, nullptr) << id;
        return *item;
    }
    // `id` owned, raised to `level`.
    void Own(int id, int level) {
        treasure->DoPickTreasure(id);
        for (int l = 1; l < level; ++l) {
            treasure->DoPickTreasure(id);
        }
    }

    TreasureManager* treasure = TreasureManager::getInstance();
    RecordingTab tab;
    PortGuard<TreasureTab> tabPort_;
};

// Every roll range of a pick, at both of its ends, through the generator: a roll r is drawn as
// the raws r x 4294967 .. r x 4294967 + 4294966.
TEST_F(TreasureTest, PickRollsMapToTreasuresByRange) {
    struct Range {
        int first, last, id;
    };
    const Range ranges[] = {
        {0, 99, 1},     {100, 169, 6},  {170, 199, 14}, {200, 209, 15}, {210, 309, 2},
        {310, 379, 7},  {380, 409, 12}, {410, 419, 16}, {420, 519, 3},  {520, 589, 8},
        {590, 619, 13}, {620, 629, 17}, {630, 729, 4},  {730, 799, 9},  {800, 829, 11},
        {830, 929, 5},  {930, 999, 10},
    };
    int expectedFirst = 0;
    for (const Range& range : ranges) {
        EXPECT_EQ(range.first, expectedFirst) << "ranges are consecutive";
        expectedFirst = range.last + 1;
        EXPECT_EQ(PickWithRaw(range.first * 4294967u), range.id) << range.first;
        EXPECT_EQ(PickWithRaw(range.last * 4294967u + 4294966u), range.id) << range.last;
    }
    EXPECT_EQ(expectedFirst, 1000);
    EXPECT_EQ(Treasure()->nFreeCnt, 34);
}

TEST_F(TreasureTest, PickRedrawsRawsAtTheTopOfTheRangeAndLogsTheRoll) {
    std::vector<std::string> lines;
    engine::SetLogSink(&CaptureLog, &lines);
    fresh_->Add(4294967000u);
    fresh_->Add(4294967295u);
    EXPECT_EQ(PickWithRaw(999u * 4294967u), 10);
    EXPECT_EQ(fresh_->Left(), 0u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("PICK 1000", 0), 0u) << lines.back();
}

TEST_F(TreasureTest, PickAddsOrLevelsCountsAndStoresAtOnce) {
    OpenPlayScene();
    EXPECT_EQ(PickWithRaw(0), 1);
    ASSERT_EQ(Treasure()->arTreasureBuyList.size(), 1u);
    EXPECT_EQ(Treasure()->arTreasureBuyList[0]->nTreasure_id, 1);
    EXPECT_TRUE(Treasure()->arTreasureBuyList[0]->bPickDone);
    EXPECT_EQ(Definition(1).nNowLevel, 1);
    EXPECT_EQ(tab.calls, (std::vector<std::string>{"list"}));
    EXPECT_EQ(Effects(), (std::vector<std::string>{"popup.mp3"}));

    EXPECT_EQ(PickWithRaw(0), 1);  // owned: one level more
    EXPECT_EQ(Treasure()->arTreasureBuyList.size(), 1u);
    EXPECT_EQ(Definition(1).nNowLevel, 2);
    EXPECT_EQ(Definition(1).nPrice, 150);
    EXPECT_EQ(Definition(1).nVal, 2.0);

    Load<TreasureData>(treasure);  // what the store holds now
    EXPECT_EQ(Treasure()->nFreeCnt, 2);
    EXPECT_EQ(Definition(1).nNowLevel, 2);
    EXPECT_EQ(Treasure()->arTreasureBuyList.size(), 1u);
}

TEST_F(TreasureTest, PickWithoutAPlaySceneShowsNothing) {
    PickWithRaw(0);
    EXPECT_TRUE(Effects().empty());
}

TEST_F(TreasureTest, LevelStepsAddTheValuePerLevelInDoubleArithmetic) {
    Own(5, 10);   // "MY_CRITICAL", 0.1
    Own(7, 10);   // "MY_AVOID", 0.1 in single precision
    Own(1, 101);  // picks have no level limit
    EXPECT_EQ(treasure->GetTreasureVal("MY_CRITICAL"), 0.9999999999999999);
    EXPECT_EQ(static_cast<int>(10 * treasure->GetTreasureVal("MY_CRITICAL")), 9);
    EXPECT_EQ(treasure->GetTreasureVal("MY_AVOID"), 1.0000000149011612);
    EXPECT_EQ(static_cast<int>(10 * treasure->GetTreasureVal("MY_AVOID")), 10);
    EXPECT_EQ(Definition(5).nPrice, 50 + 9 * 100);
    EXPECT_EQ(Definition(1).nNowLevel, 101);
    EXPECT_EQ(treasure->GetTreasureVal("MY_ATK"), 101);
}

TEST_F(TreasureTest, ValuesOfTreasuresNotOwnedAreZero) {
    EXPECT_EQ(treasure->GetTreasureVal("MY_ATK"), 0);
    Definition(1).nVal = 7;  // a definition may carry levels while not owned
    EXPECT_EQ(treasure->GetTreasureVal("MY_ATK"), 0);
    treasure->DoPickTreasure(1);
    EXPECT_EQ(treasure->GetTreasureVal("MY_ATK"), 7);
    EXPECT_EQ(treasure->GetTreasureVal("NO_SUCH"), 0);
    // A type is its whole name: one letter off anywhere, a letter short or over is another type.
    for (const char* near : {"FR_ATK", "MY_ATJ", "MY_BTK", "MY_AT", "MY_ATKS", "Y_ATK", ""}) {
        EXPECT_EQ(treasure->GetTreasureVal(near), 0) << near;
    }
}

// An owned treasure counts by the first definition of its id; the latest owned one that counts
// gives the value.
TEST_F(TreasureTest, ATypeIsReadFromTheLatestOwnedTreasureWhoseFirstDefinitionHasIt) {
    Definition(1).nVal = 7;  // "MY_ATK"
    Definition(2).nVal = 5;
    Definition(2).strTreasure_type = "MY_ATK";  // a second definition of the type
    Definition(3).nVal = 4;
    // A later definition of id 3 under a type of its own never counts: id 3 is found first.
    auto shadowed = std::make_shared<TreasureItem>(Definition(3));
    shadowed->strTreasure_type = "SHADOWED";
    shadowed->nVal = 9;
    Treasure()->arTreasureList.push_back(shadowed);

    treasure->DoPickTreasure(3);
    EXPECT_EQ(treasure->GetTreasureVal("SHADOWED"), 0);
    EXPECT_EQ(treasure->GetTreasureVal("MY_ATK"), 0);
    treasure->DoPickTreasure(2);
    EXPECT_EQ(treasure->GetTreasureVal("MY_ATK"), 5);
    treasure->DoPickTreasure(1);
    EXPECT_EQ(treasure->GetTreasureVal("MY_ATK"), 7);
    EXPECT_EQ(treasure->GetTreasureVal(Definition(3).strTreasure_type), 4);
}

TEST_F(TreasureTest, BattleBonusText) {
    EXPECT_EQ(treasure->MakeBuffStrForBattle(), "0#0#0#0#0#0");
    Own(1, 3);  // "MY_ATK" 3
    Own(8, 2);  // "MY_BAT_ATK" 2
    EXPECT_EQ(treasure->MakeBuffStrForBattle(), "5#0#0#0#0#0");
    Own(5, 10);  // 0.9999999999999999 with six significant digits
    Own(7, 1);
    Own(2, 1);
    Own(11, 4);
    Own(3, 2);
    Own(6, 3);
    EXPECT_EQ(treasure->MakeBuffStrForBattle(), "5#1#0.1#5#2#0.3");
}

TEST_F(TreasureTest, PickPriceFirstThreeFreeThenFiftyGems) {
    OpenPlayScene();  // on the play scene
    Stat()->nGem = 120;
    for (int pick = 0; pick < 3; ++pick) {
        EXPECT_EQ(treasure->GetPickPrice(), 0);
        fresh_->Add(0);
        treasure->TreasureBuyGem();
    }
    EXPECT_EQ(Stat()->nGem, 120);
    EXPECT_EQ(treasure->GetPickPrice(), 50);
    fresh_->Add(0);
    treasure->TreasureBuyGem();
    EXPECT_EQ(Stat()->nGem, 70);
    EXPECT_EQ(Treasure()->nFreeCnt, 4);
    EXPECT_EQ(play_->counters.back(), "gem");
}

TEST_F(TreasureTest, PickWithTooFewGemsRefuses) {
    Treasure()->nFreeCnt = 3;
    Stat()->nGem = 49;
    GameHelper::getInstance()->bPopupOpen = true;  // the pick popup is open
    treasure->TreasureBuyGem();
    EXPECT_FALSE(GameHelper::getInstance()->bPopupOpen);
    EXPECT_EQ(tab.calls, (std::vector<std::string>{"close pick"}));
    EXPECT_EQ(Effects(), (std::vector<std::string>{"popup.mp3"}));
    EXPECT_EQ(Stat()->nGem, 49);
    EXPECT_EQ(Treasure()->nFreeCnt, 3);
    EXPECT_TRUE(Treasure()->arTreasureBuyList.empty());
}

TEST_F(TreasureTest, PickPopupOpensOnlyWhenNothingElseIs) {
    SlidingDeck deck;
    {
        PortGuard<PlayScreen> deckPort = Ports::Play().Install(deck);
        deck.sliding = true;
        treasure->PickTreasure();
    }
    GameHelper::getInstance()->bPopupOpen = true;
    treasure->PickTreasure();
    EXPECT_TRUE(tab.calls.empty());
    GameHelper::getInstance()->bPopupOpen = false;
    Treasure()->nFreeCnt = 5;
    treasure->PickTreasure();
    EXPECT_EQ(tab.calls, (std::vector<std::string>{"pick 50"}));
    EXPECT_TRUE(GameHelper::getInstance()->bPopupOpen);
    treasure->ClosePickPopup();
    EXPECT_FALSE(GameHelper::getInstance()->bPopupOpen);

    // With no tab on screen there is no popup to open, and no mark is left behind.
    tabPort_.Release();
    tab.calls.clear();
    treasure->PickTreasure();
    EXPECT_TRUE(tab.calls.empty());
    EXPECT_FALSE(GameHelper::getInstance()->bPopupOpen);
}

TEST_F(TreasureTest, PaidLevelUpTakesGoldOrRefuses) {
    OpenPlayScene();  // on the play scene
    treasure->DoPickTreasure(4);
    Stat()->nGold = 60;
    treasure->TreasureLevelUp(4);
    EXPECT_EQ(Stat()->nGold, 10);
    EXPECT_EQ(Definition(4).nNowLevel, 2);
    EXPECT_EQ(Definition(4).nPrice, 150);
    EXPECT_EQ(treasure->GetTreasureVal("MY_AUTO_ATK"), 0.4);
    EXPECT_EQ(tab.calls, (std::vector<std::string>{"row 4"}));
    EXPECT_EQ(play_->counters, (std::vector<std::string>{"gold"}));
    EXPECT_EQ(Effects(), (std::vector<std::string>{"BtnTouch.mp3"}));

    ClearEffects();
    treasure->TreasureLevelUp(4);  // 150 gold due, 10 held
    EXPECT_EQ(Definition(4).nNowLevel, 2);
    EXPECT_EQ(Stat()->nGold, 10);
    EXPECT_EQ(Effects(), (std::vector<std::string>{"popup.mp3"}));

    Stat()->nGold = 1000;
    treasure->TreasureLevelUp(5);  // not owned: no button
    GameHelper::getInstance()->bPopupOpen = true;
    treasure->TreasureLevelUp(4);
    EXPECT_EQ(Stat()->nGold, 1000);
}

TEST_F(TreasureTest, OnceASecondRefreshRedrawsRowsWhoseAffordabilityChanged) {
    treasure->DoPickTreasure(1);
    treasure->DoPickTreasure(2);
    Definition(2).nPrice = 500;
    Stat()->nGold = 100;
    tabPort_.Release();
    treasure->CheckBtnEnable();  // the list is not shown
    EXPECT_TRUE(tab.calls.empty());

    tabPort_ = Ports::Treasures().Install(tab);
    treasure->CheckBtnEnable();
    EXPECT_EQ(tab.calls, (std::vector<std::string>{"row 1"}));
    treasure->CheckBtnEnable();
    EXPECT_EQ(tab.calls.size(), 1u);
    Stat()->nGold = 500;
    treasure->CheckBtnEnable();
    EXPECT_EQ(tab.calls, (std::vector<std::string>{"row 1", "row 2"}));

    tabPort_.Release();
    Stat()->nGold = 0;
    treasure->CheckBtnEnable();
    EXPECT_EQ(tab.calls.size(), 2u);
}

}  // namespace
