/*
 * Checks the companion rules of SkillManager: recruit offers, level-ups, evolution, buying, the
 * battle deck, dismissal, attacks and grants. The manager is a singleton that works on the shared
 * list Skill()->arFriendList, so a test fills that list through the fixture, calls the manager and
 * then reads the list, the purse and the recorded calls. Two recorders take the place of the
 * companion tab and the play scene. Random draws are scripted beforehand on two queues, and have
 * to be queued in the order in which the manager consumes them. Steps that reach the scene need
 * OpenPlayScene() first; several tests leave it out on purpose to show that nothing is drawn then.
 */
#include <gtest/gtest.h>

#include <functional>

#include "logic/CollectionRulesFixture.h"

namespace {

// Logs each redraw as a short text in call order, so a test can compare a whole sequence at once.
// Ids are doubles in the game and are cut to int to give plain text such as "row 3".
class RecordingScreens : public CompanionTab {
public:
    void RedrawFriendList() override { calls.push_back("list"); }
    void RedrawShopList() override { calls.push_back("shop"); }
    void RedrawFriendRow(double id, bool evolving) override {
        calls.push_back((evolving ? "evolve " : "row ") + std::to_string(static_cast<int>(id)));
    }
    void RemoveFriendRow(double id) override {
        calls.push_back("remove " + std::to_string(static_cast<int>(id)));
    }
    void NeedFriendForEvolutionPopup(double id) override {
        calls.push_back("need partner " + std::to_string(static_cast<int>(id)));
    }
    std::vector<std::string> calls;
};

// Keeps what the manager asked of the play scene. Lists grow with each call, while deck, speed and
// the popup fields hold the latest call, so tests that loop over cases clear the lists themselves.
class RecordingScene : public RecordingPlay {
public:
    bool IsEnemyDefeated() override { return defeated; }
    void PlaceBattleDeck(const std::vector<double>& ids, float s) override {
        deck = ids;
        speed = s;
        ++placed;
    }
    void RemoveBattleDeck() override { ++removed; }
    // Shares speed with PlaceBattleDeck, so a test has to read it right after the call it is
    // interested in.
    void PlayAttackMotion(double id, float s) override {
        motions.push_back(id);
        speed = s;
    }
    void ShowCriticalEffect() override { ++criticalEffects; }
    void ShowRaceEffect(int race) override { raceEffects.push_back(race); }
    void FriendHit(double damage, bool critical) override { hits.push_back({damage, critical}); }
    void ShowRestartPopup(double id, const std::string& text) override {
        restartId = id;
        restartText = text;
    }
    // The action is stored and not run, which lets a test look at the state between the question
    // and the player's consent. Running gemAction stands for pressing the confirm button.
    void CheckUseGem(double price, std::function<void()> action) override {
        gemPrice = price;
        gemAction = std::move(action);
    }
    void CloseCheckUseGem() override { ++gemClosed; }

    bool defeated = false;
    std::vector<double> deck;
    float speed = 0;
    int placed = 0;
    int removed = 0;
    std::vector<double> motions;
    int criticalEffects = 0;
    std::vector<int> raceEffects;
    std::vector<std::pair<double, bool>> hits;
    // Ids are handed out from 0 upwards, so -1 can't be mistaken for a companion and means that no
    // popup was shown.
    double restartId = -1;
    std::string restartText;
    // Stays at -1 until a price is asked, which is how the refusal tests see that the gem question
    // never came up.
    double gemPrice = -1;
    std::function<void()> gemAction;
    int gemClosed = 0;
};

// The growth state of one companion. Tests fill it by position, so the order index, race, grade,
// level, step, reborn must not change. The step keeps counting through rebirths: index 10 after
// one rebirth is step 21, that is 10 + 11 * 1.
struct Counters {
    int index = 0;
    int race = RACE_HUMAN;
    int grade = 1;
    int level = 1;
    int step = -1;  // -1: the index
    int reborn = 0;
};

class SkillTest : public CollectionRulesTest {
protected:
    // The base fixture is set up first, then its play scene pointer is turned to the recorder. The
    // player is human by default, so a race roll of up to 800 yields a human recruit.
    void SetUp() override {
        CollectionRulesTest::SetUp();
        screensPort_ = Ports::Companions().Install(screens);
        play_ = &scene;
        Options()->nChrType = RACE_HUMAN;
    }

    // An owned companion appended to the list.
    FriendItem& Own(Counters c, bool inDeck = false) {
        // The list shares ownership of the item, so the returned reference survives growth and
        // sorting of the list but not removal of the entry. Tests in which a companion disappears
        // keep its id instead.
        auto item = std::make_shared<FriendItem>();
        item->nItemId = Skill()->nFrGenId++;
        item->nRaceId = c.index;
        item->nRaceType = c.race;
        item->nGrade = c.grade;
        item->nChrLevel = c.level;
        // A negative step stands for a companion that has never been reborn, whose step equals its
        // index.
        item->nStep = c.step < 0 ? c.index : c.step;
        item->nReborn = c.reborn;
        // The same formula the manager is expected to use: half of the power for grade, reborn,
        // level and index.
        item->nAttack = 0.5 * StatManager::GetStPower(c.grade, c.reborn, c.level, c.index);
        item->bBuy = true;
        item->bAttackMode = inDeck;
        item->nCooltime = 2.0;
        // The price is worked out from grade, level and step, so this has to follow their
        // assignment.
        skill->SetLevelUpPrice(item.get());
        Skill()->arFriendList.push_back(item);
        return *item;
    }
    // An offered recruit.
    FriendItem& Offer(MONEY_TYPE money, double price) {
        // Built as an owned companion first and then turned into an offer. The price must be
        // written afterwards, because Own() has already put the level-up price there.
        FriendItem& item = Own({});
        // This flag is all that separates an offer from a companion in the shared list;
        // OwnedCount() and Offered() split the list by it.
        item.bBuy = false;
        item.nPriceType = money;
        item.nPrice = price;
        return item;
    }
    int OwnedCount() const {
        int n = 0;
        for (const auto& item : Skill()->arFriendList) {
            n += item->bBuy ? 1 : 0;
        }
        return n;
    }
    std::vector<FriendItem*> Offered() const {
        std::vector<FriendItem*> offered;
        for (const auto& item : Skill()->arFriendList) {
            if (!item->bBuy) {
                offered.push_back(item.get());
            }
        }
        return offered;
    }

    // The rolls of one recruit: race (and the other-race draw above 800), character and its
    // price, grade, level.
    void ScriptRecruit(int raceRoll, int characterRoll, int price, int low, int high, int gradeRoll,
                       int levelRoll, int otherRaceDraw = 0) {
        fresh_->Roll1000(raceRoll);
        // A roll of exactly 800 still keeps the player's own race and makes no second draw.
        // Queueing one anyway would put it in front of the price draw, which uses the same queue.
        if (raceRoll > 800) {
            process_->Roll(otherRaceDraw, 1, 10);
        }
        fresh_->Roll1000(characterRoll);
        // The range is scripted along with the value, so the test also states which price range
        // belongs to the rolled character.
        process_->Roll(price, low, high);
        fresh_->Roll1000(gradeRoll);
        fresh_->Roll1000(levelRoll);
    }

    SkillManager* skill = SkillManager::getInstance();
    RecordingScreens screens;
    RecordingScene scene;
    // Declared after screens, so it is destroyed before the recorder it was installed with.
    PortGuard<CompanionTab> screensPort_;
};

// ---- the recruit offer ----

TEST_F(SkillTest, FirstOfferIsOneStrongRecruitAndThreeFreeOnes) {
    ASSERT_FALSE(Skill()->bFirstFriend);
    Own({});                 // an owned companion stays
    Offer(MONEY_GOLD, 150);  // an earlier offer goes
    // These rolls alone would give index 0, grade 1 and level 1. The first recruit ever is fixed
    // at index 4, grade 7, level 10 instead, but its rolls are still consumed.
    ScriptRecruit(1, 1, 150, 100, 200, 1000, 1);
    // Character roll 995 gives index 8, grade roll 5 gives grade 7 and level roll 995 gives level
    // 8. The drawn price of 3200 is replaced by 0.
    ScriptRecruit(1, 995, 3200, 3000, 3500, 5, 995);
    // Race roll 900 asks for the other-race draw, and 5 makes the recruit a demon for a human
    // player.
    ScriptRecruit(900, 700, 1200, 1000, 1500, 150, 600, 5);
    skill->MakeFriendThree();
    // Empty queues show that the manager made exactly the scripted number of draws, including
    // those whose result it overrides.
    EXPECT_EQ(fresh_->Left(), 0u);
    EXPECT_EQ(process_->Left(), 0u);

    std::vector<FriendItem*> offered = Offered();
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(OwnedCount(), 1);
    // Ids are never reused: the owned companion took 0 and the discarded offer 1, so the new
    // recruits have 2, 3 and 4 and the generator ends at 5.
    const FriendItem* first = skill->GetFriendItem(2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nRaceId, 4);
    EXPECT_EQ(first->nStep, 4);
    EXPECT_EQ(first->nGrade, 7);
    EXPECT_EQ(first->nChrLevel, 10);
    EXPECT_EQ(first->nAttack, 0.5 * StatManager::GetStPower(7, 0, 10, 4));
    const FriendItem* second = skill->GetFriendItem(3);
    EXPECT_EQ(second->nRaceId, 8);  // rolled as usual, only priced at 0
    EXPECT_EQ(second->nGrade, 7);
    EXPECT_EQ(second->nChrLevel, 8);
    EXPECT_EQ(skill->GetFriendItem(4)->nRaceType, RACE_DEMON);
    for (const FriendItem* item : offered) {
        EXPECT_EQ(item->nPrice, 0);
        EXPECT_EQ(item->nPriceType, MONEY_GOLD);
        EXPECT_EQ(item->nCooltime, 2.0);
        EXPECT_EQ(item->nReborn, 0);
        EXPECT_FALSE(item->bAttackMode);
    }
    EXPECT_EQ(Skill()->nFrGenId, 5);
    EXPECT_TRUE(Skill()->bFirstFriend);
    EXPECT_FALSE(CoolTimeManager::getInstance()->CheckCoolTimeDone("CoolTimeFriend"));
    // 21600 seconds are six hours, and the wait starts together with the offer.
    EXPECT_EQ(CoolTimeManager::getInstance()->GetRemainCoolTimeGap("CoolTimeFriend"), 21600);
    // The list ends up sorted by falling attack, with owned companions and offers mixed.
    for (size_t i = 1; i < Skill()->arFriendList.size(); ++i) {
        EXPECT_GE(Skill()->arFriendList[i - 1]->nAttack, Skill()->arFriendList[i]->nAttack);
    }
}

TEST_F(SkillTest, RecruitRollsPickCharacterPriceGradeAndLevel) {
    struct Case {
        int characterRoll, index;
        MONEY_TYPE money;
        int low, high;
        int gradeRoll, grade;
        int levelRoll, level;
    };
    // Rows sit on both sides of the limits, which are inclusive. Character rolls up to 350, 600,
    // 750, 830, 900, 950, 980, 990 and 1000 give index 0 to 8. Grade rolls up to 10, 30, 60, 100,
    // 200 and 400 give grade 7 down to 2, anything higher grade 1. Level rolls up to 500, 900,
    // 950, 960, 970, 980, 990 and 1000 give level 1 to 8.
    const Case cases[] = {
        {350, 0, MONEY_GOLD, 100, 200, 10, 7, 500, 1},
        {351, 1, MONEY_GOLD, 300, 500, 11, 6, 501, 2},
        {600, 1, MONEY_GOLD, 300, 500, 30, 6, 900, 2},
        {601, 2, MONEY_GOLD, 1000, 1500, 31, 5, 901, 3},
        {750, 2, MONEY_GOLD, 1000, 1500, 60, 5, 950, 3},
        {751, 3, MONEY_GOLD, 2000, 2500, 61, 4, 951, 4},
        {830, 3, MONEY_GOLD, 2000, 2500, 100, 4, 960, 4},
        {831, 4, MONEY_GOLD, 3000, 3500, 101, 3, 961, 5},
        {900, 4, MONEY_GOLD, 3000, 3500, 200, 3, 970, 5},
        {901, 5, MONEY_GEM, 500, 600, 201, 2, 971, 6},
        {950, 5, MONEY_GEM, 500, 600, 400, 2, 980, 6},
        {951, 6, MONEY_GEM, 1000, 1500, 401, 1, 981, 7},
        {980, 6, MONEY_GEM, 1000, 1500, 1000, 1, 990, 7},
        {981, 7, MONEY_GEM, 2000, 3000, 1, 7, 991, 8},
        {990, 7, MONEY_GEM, 2000, 3000, 1, 7, 1000, 8},
        {991, 8, MONEY_GEM, 3000, 3500, 1, 7, 1, 1},
        {1000, 8, MONEY_GEM, 3000, 3500, 1, 7, 1, 1},
    };
    // Marks the first offer as already made; otherwise one recruit would be fixed and all prices
    // would be 0.
    Skill()->bFirstFriend = true;
    for (const Case& c : cases) {
        // Three identical recruits; the price is drawn at both ends of its range.
        ScriptRecruit(1, c.characterRoll, c.low, c.low, c.high, c.gradeRoll, c.levelRoll);
        ScriptRecruit(1, c.characterRoll, c.high, c.low, c.high, c.gradeRoll, c.levelRoll);
        ScriptRecruit(1, c.characterRoll, c.low, c.low, c.high, c.gradeRoll, c.levelRoll);
        skill->MakeFriendThree();
        std::vector<FriendItem*> offered = Offered();
        ASSERT_EQ(offered.size(), 3u);
        // Both values start beyond any real price, so the first recruit replaces them. Comparing
        // the lowest and the highest price keeps the check independent of how the list is sorted.
        double prices[2] = {1e300, 0};
        for (const FriendItem* item : offered) {
            EXPECT_EQ(item->nRaceId, c.index) << c.characterRoll;
            EXPECT_EQ(item->nStep, c.index);
            EXPECT_EQ(item->nPriceType, c.money) << c.characterRoll;
            EXPECT_EQ(item->nGrade, c.grade) << c.gradeRoll;
            EXPECT_EQ(item->nChrLevel, c.level) << c.levelRoll;
            EXPECT_EQ(item->nRaceType, RACE_HUMAN);
            EXPECT_EQ(item->nName, StatManager::getInstance()->GetChrName(RACE_HUMAN, c.index));
            prices[0] = std::min(prices[0], item->nPrice);
            prices[1] = std::max(prices[1], item->nPrice);
        }
        EXPECT_EQ(prices[0], c.low);
        EXPECT_EQ(prices[1], c.high);
    }
}

TEST_F(SkillTest, RecruitsOfAnotherRaceAboveRoll800) {
    struct Case {
        int player;
        int raceRoll;
        int draw;
        int race;
    };
    // The draw from 1 to 10 splits between 4 and 5: up to 4 picks the first of the two other races
    // in the order human, elf, demon, and from 5 the second. A demon player thus gets a human at 4
    // and an elf at 5. Rows with draw 0 never reach it.
    const Case cases[] = {
        {RACE_HUMAN, 800, 0, RACE_HUMAN}, {RACE_HUMAN, 801, 5, RACE_DEMON},
        {RACE_HUMAN, 1000, 4, RACE_ELF},  {RACE_ELF, 801, 10, RACE_DEMON},
        {RACE_ELF, 801, 1, RACE_HUMAN},   {RACE_DEMON, 900, 5, RACE_ELF},
        {RACE_DEMON, 900, 4, RACE_HUMAN}, {RACE_ELF, 1, 0, RACE_ELF},
    };
    Skill()->bFirstFriend = true;
    for (const Case& c : cases) {
        Options()->nChrType = c.player;
        // An offer has three recruits, so the same rolls are queued three times.
        for (int n = 0; n < 3; ++n) {
            ScriptRecruit(c.raceRoll, 1, 100, 100, 200, 1000, 1, c.draw);
        }
        skill->MakeFriendThree();
        for (const FriendItem* item : Offered()) {
            EXPECT_EQ(item->nRaceType, c.race) << c.player << " " << c.raceRoll << " " << c.draw;
        }
    }
}

TEST_F(SkillTest, RefreshPriceIsOneGemPerWholeFiveMinutesLeft) {
    CoolTimeManager* cool = CoolTimeManager::getInstance();
    cool->StartCoolTime("CoolTimeFriend");
    struct Case {
        int elapsed;
        double price;
    };
    // The price is the remaining time divided by 300, rounded down, but at least 1. At the start
    // 21600 / 300 gives 72; with 600 seconds left it is 2, with 599 left 1, and with 240 or 0 left
    // the minimum applies.
    const Case cases[] = {{0, 72},          {21600 - 240, 1}, {21600 - 300, 1},
                          {21600 - 600, 2}, {21600 - 599, 1}, {21600, 1}};
    for (const Case& c : cases) {
        // Elapsed time is written straight into the timer, so the test needn't wait.
        cool->GetCoolTimeItem("CoolTimeFriend")->nNowCoolTimeSec = c.elapsed;
        EXPECT_EQ(skill->GetRefreshPrice(), c.price) << c.elapsed;
    }
}

TEST_F(SkillTest, PaidRefreshDrawsANewOfferForItsGems) {
    OpenPlayScene();  // on the play scene
    Skill()->bFirstFriend = true;
    Stat()->nLevel = 12;  // counts as three companions
    CoolTimeManager::getInstance()->StartCoolTime("CoolTimeFriend");
    Stat()->nGem = 100;
    // Asks for consent and nothing more: the price is passed to the scene, while the payment and
    // the new offer wait inside the stored action.
    skill->FriendRefesh(1);
    EXPECT_EQ(scene.gemPrice, 72);
    ASSERT_TRUE(scene.gemAction);
    // The rolls may be queued this late because the recruits are drawn when the action runs.
    for (int n = 0; n < 3; ++n) {
        ScriptRecruit(1, 1, 100, 100, 200, 1000, 1);
    }
    scene.gemAction();
    EXPECT_EQ(scene.gemClosed, 1);
    // 100 gems less the 72 for a full wait.
    EXPECT_EQ(Stat()->nGem, 28);
    EXPECT_EQ(Offered().size(), 3u);
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"shop"}));
    EXPECT_EQ(play_->counters, (std::vector<std::string>{"gem"}));
}

TEST_F(SkillTest, RefreshIsRefusedWithFewCompanionsOrTooFewGems) {
    Own({});
    Own({});
    Stat()->nLevel = 5;
    skill->FriendRefesh(1);  // two owned below level 10
    EXPECT_EQ(scene.gemPrice, -1);
    EXPECT_EQ(Effects(), (std::vector<std::string>{"popup.mp3"}));
    // With a third companion the count no longer stands in the way, so the next refusal comes from
    // the argument 0.
    Own({});
    skill->FriendRefesh(0);  // drawn as not affordable
    EXPECT_EQ(scene.gemPrice, -1);
    EXPECT_EQ(Effects().size(), 2u);
    OpenPlayScene();
    // While the scene is sliding, the gem question isn't asked even with the argument back at 1.
    scene.sliding = true;
    skill->FriendRefesh(1);
    EXPECT_EQ(scene.gemPrice, -1);
}

// ---- prices and growth ----

TEST_F(SkillTest, LevelUpPrices) {
    struct Case {
        Counters c;
        double price;
    };
    // Below level 10 the price is level * factor * grade, where the factor follows the step and
    // not the index: index 5 at step 16 costs 9 * 90 * 2 = 1620. At level 10 the next step is a
    // grade up and costs 100 * grade, so grade 4 pays 400 and grade 7 pays 700, whatever the step.
    const Case cases[] = {
        {{0, RACE_HUMAN, 1, 1, 0}, 3},        {{5, RACE_HUMAN, 2, 9, 16}, 1620},
        {{3, RACE_ELF, 4, 10, 3}, 400},       {{1, RACE_HUMAN, 1, 1, 1}, 5},
        {{10, RACE_HUMAN, 3, 5, 10}, 900},    {{10, RACE_DEMON, 7, 9, 21}, 9 * 60 * 14},
        {{0, RACE_HUMAN, 7, 10, 11, 1}, 700},
    };
    for (const Case& c : cases) {
        FriendItem& item = Own(c.c);
        // Set to another currency beforehand, to prove that the price function switches it to gold
        // itself.
        item.nPriceType = MONEY_GEM;
        skill->SetLevelUpPrice(&item);
        EXPECT_EQ(item.nPrice, c.price) << c.c.index << " " << c.c.grade << " " << c.c.level;
        EXPECT_EQ(item.nPriceType, MONEY_GOLD);
    }
}

TEST_F(SkillTest, EvolutionPrices) {
    struct Case {
        int index;
        int reborn;
        double price;
    };
    // Index 10 is the last one, and its rebirth costs 100 * (reborn + 1): 100 the first time and
    // 300 after two rebirths. An index beyond that, such as 11, falls back to 150.
    const Case cases[] = {{0, 0, 250},  {9, 0, 3000}, {10, 2, 300},
                          {10, 0, 100}, {4, 3, 1000}, {11, 0, 150}};
    for (const Case& c : cases) {
        FriendItem& item = Own({c.index, RACE_HUMAN, 7, 10, -1, c.reborn});
        EXPECT_EQ(skill->GetEvolutionPrice(item), c.price) << c.index;
    }
}

TEST_F(SkillTest, OneStepOfGrowth) {
    struct Case {
        Counters before;
        Counters after;
    };
    // Levels run to 10, then the grade rises and the level restarts at 1. After grade 7 the index
    // moves on and the grade restarts as well. Index 10 wraps to 0 and adds a rebirth, while the
    // step simply goes on from 21 to 22.
    const Case cases[] = {
        {{2, RACE_HUMAN, 3, 9, 2}, {2, RACE_HUMAN, 3, 10, 2}},
        {{2, RACE_HUMAN, 3, 10, 2}, {2, RACE_HUMAN, 4, 1, 2}},
        {{2, RACE_HUMAN, 7, 9, 2}, {2, RACE_HUMAN, 7, 10, 2}},
        {{2, RACE_HUMAN, 7, 10, 2}, {3, RACE_HUMAN, 1, 1, 3}},
        {{9, RACE_ELF, 7, 10, 20, 1}, {10, RACE_ELF, 1, 1, 21, 1}},
        {{10, RACE_ELF, 7, 10, 21, 1}, {0, RACE_ELF, 1, 1, 22, 2}},
    };
    for (const Case& c : cases) {
        FriendItem& item = Own(c.before);
        skill->LevelUpDo(&item);
        const Counters& a = c.after;
        EXPECT_EQ(item.nRaceId, a.index);
        EXPECT_EQ(item.nGrade, a.grade);
        EXPECT_EQ(item.nChrLevel, a.level);
        EXPECT_EQ(item.nStep, a.step);
        EXPECT_EQ(item.nReborn, a.reborn);
        EXPECT_EQ(item.nAttack, 0.5 * StatManager::GetStPower(a.grade, a.reborn, a.level, a.index));
        EXPECT_EQ(item.nName, StatManager::getInstance()->GetChrName(a.race, a.index));
    }
}

TEST_F(SkillTest, LevelUpButtonPaysGoldAndGrows) {
    OpenPlayScene();  // on the play scene
    FriendItem& item = Own({5, RACE_HUMAN, 2, 9, 16});
    Stat()->nGold = 2000;
    skill->FriendLevelUp(item.nItemId);
    // The price at step 16 is 9 * 90 * 2 = 1620, which leaves 380 of the 2000.
    EXPECT_EQ(Stat()->nGold, 380);
    EXPECT_EQ(item.nChrLevel, 10);
    EXPECT_EQ(item.nPrice, 200);  // next: a grade up
    EXPECT_EQ(screens.calls.back(), "row " + std::to_string(static_cast<int>(item.nItemId)));
    EXPECT_EQ(play_->counters, (std::vector<std::string>{"gold"}));
    EXPECT_EQ(Effects(), (std::vector<std::string>{"BtnTouch.mp3"}));

    // One gold short of the new price of 200: neither the level nor the purse may change.
    Stat()->nGold = 199;
    skill->FriendLevelUp(item.nItemId);
    EXPECT_EQ(item.nChrLevel, 10);
    EXPECT_EQ(Stat()->nGold, 199);
    EXPECT_EQ(Effects().back(), "popup.mp3");
}

// ---- evolution ----

TEST_F(SkillTest, EvolutionConsumesAnIdenticalPartner) {
    OpenPlayScene();  // on the play scene
    FriendItem& item = Own({2, RACE_ELF, 7, 10, 2});
    // Just the id is kept, since the partner is removed from the list by the evolution and a
    // reference to it would dangle.
    const double partnerId = Own({2, RACE_ELF, 7, 10, 2}).nItemId;
    const double id = item.nItemId;
    Stat()->nGem = 600;
    skill->FriendLevelUp(id);
    // Evolving from index 2 costs 500 gems.
    EXPECT_EQ(Stat()->nGem, 100);
    EXPECT_EQ(skill->GetFriendItem(partnerId), nullptr);
    FriendItem* evolved = skill->GetFriendItem(id);
    ASSERT_NE(evolved, nullptr);
    EXPECT_EQ(evolved->nRaceId, 3);
    EXPECT_EQ(evolved->nGrade, 1);
    EXPECT_EQ(evolved->nChrLevel, 1);
    EXPECT_EQ(evolved->nStep, 3);
    EXPECT_EQ(evolved->nPrice, 1 * 10 * 1);  // M[2] for index 3
    // The partner's row goes before the survivor's row is redrawn, and the order is part of the
    // check.
    EXPECT_EQ(screens.calls,
              (std::vector<std::string>{"remove " + std::to_string(static_cast<int>(partnerId)),
                                        "evolve " + std::to_string(static_cast<int>(id))}));
    EXPECT_EQ(play_->counters, (std::vector<std::string>{"gem"}));
    // The remembered partner is reset to -1, so a later evolution can't pick up an id that has
    // left the list.
    EXPECT_EQ(skill->GetEvolutionPartnerId(), -1);
}

TEST_F(SkillTest, EvolutionWithoutAnIdenticalOwnedPartnerChangesNothing) {
    struct Partner {
        Counters c;
        bool owned;
    };
    // Each row differs from a perfect partner in a single property. The row with index 3 keeps
    // step 2, so that the index alone is what rules it out.
    const Partner partners[] = {
        {{2, RACE_ELF, 7, 9, 2}, true},     // level 9
        {{2, RACE_ELF, 6, 10, 2}, true},    // grade 6
        {{2, RACE_HUMAN, 7, 10, 2}, true},  // another race
        {{2, RACE_ELF, 7, 10, 13}, true},   // another step
        {{3, RACE_ELF, 7, 10, 2}, true},    // another index
        {{2, RACE_ELF, 7, 10, 2}, false},   // only offered
    };
    // More than the 500 gems needed, so the lack of a partner is what stops the evolution.
    Stat()->nGem = 1000;
    for (const Partner& p : partners) {
        // Drops the pair of the previous round, which could otherwise serve as partners in this
        // one. References from that round end here too.
        Skill()->arFriendList.clear();
        screens.calls.clear();
        FriendItem& item = Own({2, RACE_ELF, 7, 10, 2});
        FriendItem& other = Own(p.c);
        other.bBuy = p.owned;
        skill->FriendLevelUp(item.nItemId);
        EXPECT_EQ(Stat()->nGem, 1000);
        EXPECT_EQ(Skill()->arFriendList.size(), 2u);
        EXPECT_EQ(item.nRaceId, 2);
        EXPECT_EQ(item.nGrade, 7);
        EXPECT_EQ(screens.calls,
                  (std::vector<std::string>{"need partner " +
                                            std::to_string(static_cast<int>(item.nItemId))}));
    }
}

TEST_F(SkillTest, EvolutionShortOfGemsKeepsBothCompanions) {
    FriendItem& item = Own({0, RACE_HUMAN, 7, 10, 0});
    Own({0, RACE_HUMAN, 7, 10, 0});
    // One below the 250 gems for index 0. A matching partner exists, and it must not be consumed
    // when the payment fails.
    Stat()->nGem = 249;
    skill->FriendLevelUp(item.nItemId);
    EXPECT_EQ(Skill()->arFriendList.size(), 2u);
    EXPECT_EQ(item.nRaceId, 0);
    EXPECT_EQ(Stat()->nGem, 249);
    EXPECT_EQ(Effects(), (std::vector<std::string>{"popup.mp3"}));
}

TEST_F(SkillTest, AGodIsRebornAfterTheConfirmation) {
    OpenPlayScene();  // on the play scene
    FriendItem& god = Own({10, RACE_DEMON, 7, 10, 21, 1});
    const double partnerId = Own({10, RACE_DEMON, 7, 10, 21, 1}).nItemId;
    Stat()->nGem = 500;
    // For index 10 the button opens the restart popup and stops there. The partner is already
    // chosen and its id is kept until the confirmation arrives.
    skill->FriendLevelUp(god.nItemId);
    EXPECT_EQ(scene.restartId, god.nItemId);
    EXPECT_EQ(scene.restartText, "F2\nF1");  // grade texts of step 22 and step 21
    EXPECT_EQ(god.nRaceId, 10) << "nothing happens before the confirmation";
    EXPECT_EQ(skill->GetEvolutionPartnerId(), partnerId);

    skill->RestartFromPopup(god.nItemId);
    // One rebirth so far makes the price 100 * (1 + 1) = 200, taken on confirmation.
    EXPECT_EQ(Stat()->nGem, 300);
    EXPECT_EQ(god.nRaceId, 0);
    EXPECT_EQ(god.nGrade, 1);
    EXPECT_EQ(god.nChrLevel, 1);
    EXPECT_EQ(god.nReborn, 2);
    EXPECT_EQ(god.nStep, 22);
    // The step stays equal to index + 11 * reborn, here 0 + 11 * 2, so its remainder by 11 is the
    // index again.
    EXPECT_EQ(god.nStep % 11, 0);
    EXPECT_EQ(skill->GetFriendItem(partnerId), nullptr);
}

TEST_F(SkillTest, APartnerFromTheBattleDeckLeavesTheDeck) {
    OpenPlayScene();
    FriendItem& item = Own({1, RACE_HUMAN, 7, 10, 1});
    const double partnerId = Own({1, RACE_HUMAN, 7, 10, 1}, true).nItemId;
    Stat()->nGem = 1000;
    skill->FriendLevelUp(item.nItemId);
    EXPECT_EQ(skill->GetFriendItem(partnerId), nullptr);
    // Consuming a deck member places the deck anew. The evolving companion was resting, so the new
    // deck is empty.
    EXPECT_EQ(scene.placed, 1);
    EXPECT_TRUE(scene.deck.empty());
}

// ---- buying, the deck, dismissal ----

TEST_F(SkillTest, BuyingPaysTheCurrencyAndFillsTheDeck) {
    struct Case {
        MONEY_TYPE money;
        double price;
        const char* counter;
    };
    const Case cases[] = {
        {MONEY_GOLD, 150, "gold"}, {MONEY_GEM, 500, "gem"}, {MONEY_SILVER, 1000, "silver"}};
    OpenPlayScene();
    Stat()->nSilver = 1000;
    Stat()->nGem = 1000;
    for (const Case& c : cases) {
        play_->counters.clear();
        // Read before each purchase, so the check doesn't depend on the starting balance. The
        // silver row spends its 1000 to the last coin, which shows that an exact balance is
        // enough.
        const double before = Purse::Balance(c.money);
        FriendItem& offer = Offer(c.money, c.price);
        skill->BuyFriend(offer.nItemId);
        EXPECT_TRUE(offer.bBuy);
        EXPECT_TRUE(offer.bAttackMode);
        EXPECT_EQ(Purse::Balance(c.money), before - c.price);
        EXPECT_EQ(offer.nPriceType, MONEY_GOLD);
        // Once bought, the field no longer holds the purchase price but the level-up price, 1 * 3
        // * 1 in gold for a fresh index 0.
        EXPECT_EQ(offer.nPrice, 3);
        EXPECT_EQ(play_->counters, (std::vector<std::string>{c.counter}));
        EXPECT_EQ(screens.calls.back(), "shop");
    }
    EXPECT_EQ(scene.deck.size(), 3u);
    // Costs nothing, so money can't interfere: a full deck doesn't prevent the purchase, the
    // companion just starts out resting.
    FriendItem& fourth = Offer(MONEY_GOLD, 0);
    skill->BuyFriend(fourth.nItemId);
    EXPECT_TRUE(fourth.bBuy);
    EXPECT_FALSE(fourth.bAttackMode) << "the deck holds three";
}

TEST_F(SkillTest, BuyingIsRefusedWhenFullShortOrBusy) {
    FriendItem& offer = Offer(MONEY_GEM, 500);
    Stat()->nGem = 499;
    skill->BuyFriend(offer.nItemId);
    EXPECT_FALSE(offer.bBuy);
    EXPECT_EQ(Stat()->nGem, 499);
    EXPECT_EQ(Effects(), (std::vector<std::string>{"popup.mp3"}));

    Stat()->nGem = 1000;
    // From here on the gems suffice, and one obstacle at a time is raised and lowered again, so
    // that each refusal has a single cause.
    GameHelper::getInstance()->bPopupOpen = true;
    skill->BuyFriend(offer.nItemId);
    GameHelper::getInstance()->bPopupOpen = false;
    GameLogicManager::getInstance()->battleMode = true;
    skill->BuyFriend(offer.nItemId);
    GameLogicManager::getInstance()->battleMode = false;
    EXPECT_FALSE(offer.bBuy);

    // Ten owned companions are the limit. The open offer is in the same list but doesn't count
    // towards it.
    for (int n = 0; n < 10; ++n) {
        Own({});
    }
    EXPECT_TRUE(skill->IsMaxFriend());
    skill->BuyFriend(offer.nItemId);  // the 11th
    EXPECT_FALSE(offer.bBuy);
    EXPECT_EQ(Stat()->nGem, 1000);
}

TEST_F(SkillTest, TheFourthCannotJoinTheDeck) {
    OpenPlayScene();
    Own({}, true);
    Own({}, true);
    FriendItem& third = Own({});
    FriendItem& fourth = Own({});
    skill->GoBattle(third.nItemId);
    EXPECT_TRUE(third.bAttackMode);
    EXPECT_TRUE(skill->IsMaxBattleFriend());
    skill->GoBattle(fourth.nItemId);
    EXPECT_FALSE(fourth.bAttackMode);
    EXPECT_EQ(Effects(), (std::vector<std::string>{"BtnTouch.mp3", "popup.mp3"}));
    EXPECT_TRUE(GameHelper::getInstance()->bPopupOpen) << "the notice is up";
    // Lowers the popup flag that the notice raised, so the remaining steps run with no popup open.
    GameHelper::getInstance()->ClosePopup();
    // Frees a place, after which the companion refused before can join.
    skill->GoRest(third.nItemId);
    EXPECT_FALSE(third.bAttackMode);
    skill->GoBattle(fourth.nItemId);
    EXPECT_TRUE(fourth.bAttackMode);
}

TEST_F(SkillTest, DeckTakesMembersFromTheEndOfTheListAtTheBoostSpeed) {
    const double a = Own({}, true).nItemId;
    Own({});
    const double b = Own({}, true).nItemId;
    // Without the play scene the call returns without placing anything.
    skill->SetFriendBattle();  // no play scene
    EXPECT_EQ(scene.placed, 0);
    OpenPlayScene();
    skill->SetFriendBattle();
    // The list is walked backwards and the resting companion in the middle is skipped, so the
    // later member comes first.
    EXPECT_EQ(scene.deck, (std::vector<double>{b, a}));
    EXPECT_EQ(scene.speed, 1.0f);
    Stage()->bGameDouble = true;
    skill->SetFriendBattle();
    EXPECT_EQ(scene.speed, 2.0f);
    skill->HideFriendBattle();
    EXPECT_EQ(scene.removed, 1);
}

TEST_F(SkillTest, DismissalPaysStageTimesThirtyTimesOneToTwo) {
    OpenPlayScene();  // on the play scene
    struct Case {
        int stage;
        int draw;
        double pay;
    };
    // The pay is stage * 30 * draw / 10, with the draw between 10 and 20. At stage 100 a draw of
    // 15 gives 100 * 30 * 1.5 = 4500, and stage 0 pays nothing.
    const Case cases[] = {{100, 10, 3000}, {100, 20, 6000}, {100, 15, 4500}, {0, 20, 0}};
    for (const Case& c : cases) {
        Stage()->nNowStage = c.stage;
        Stat()->nSilver = 0;
        const double id = Own({}).nItemId;
        process_->Roll(c.draw, 10, 20);
        skill->FireReal(id);
        EXPECT_EQ(skill->GetFriendItem(id), nullptr);
        EXPECT_DOUBLE_EQ(Stat()->nSilver, c.pay) << c.stage << " " << c.draw;
        EXPECT_EQ(play_->counters.back(), "silver");
        EXPECT_EQ(screens.calls.back(), "list");
    }
}

TEST_F(SkillTest, ADeckMemberCannotBeDismissed) {
    const double id = Own({}, true).nItemId;
    skill->FireReal(id);
    EXPECT_NE(skill->GetFriendItem(id), nullptr);
    EXPECT_EQ(Stat()->nSilver, 0);
    EXPECT_EQ(process_->Left(), 0u);
}

// ---- queries ----

TEST_F(SkillTest, CountsAndOwnership) {
    EXPECT_FALSE(skill->HasThisFriend(RACE_ELF, 0));
    Own({3, RACE_ELF});
    Own({7, RACE_ELF});
    Own({9, RACE_HUMAN});
    Offer(MONEY_GOLD, 1).nRaceId = 10;
    EXPECT_TRUE(skill->HasThisFriend(RACE_ELF, 7));
    // Index 0 asks for any companion of the race: the elves owned here have index 3 and 7, and the
    // answer is still yes.
    EXPECT_TRUE(skill->HasThisFriend(RACE_ELF, 0));
    EXPECT_FALSE(skill->HasThisFriend(RACE_ELF, 8));
    EXPECT_FALSE(skill->HasThisFriend(RACE_DEMON, 0));
    EXPECT_FALSE(skill->HasThisFriend(RACE_HUMAN, 10)) << "an offer is not owned";

    Stat()->nLevel = 9;
    EXPECT_EQ(skill->GetFriendCount(), 3);
    // Removes the offer and the human, the last two entries, leaving two owned elves.
    Skill()->arFriendList.pop_back();
    Skill()->arFriendList.pop_back();
    EXPECT_EQ(skill->GetFriendCount(), 2);
    // From level 10 on the count is never below three, so two owned companions are reported as 3.
    Stat()->nLevel = 10;
    EXPECT_EQ(skill->GetFriendCount(), 3);
}

TEST_F(SkillTest, EffectiveAttackAddsTheCompanionTreasures) {
    TreasureManager* treasure = TreasureManager::getInstance();
    treasure->DoPickTreasure(2);  // "FR_ATK" 1
    treasure->DoPickTreasure(3);  // "FR_TA_ATK" 1
    treasure->DoPickTreasure(3);  // 2
    // The player is human, so this one gets just the general bonus of 1. A companion of another
    // race also gets the second bonus of 2, three in all.
    FriendItem& same = Own({0, RACE_HUMAN}, true);
    FriendItem& other = Own({0, RACE_ELF}, true);
    Own({0, RACE_ELF});  // resting
    EXPECT_EQ(skill->GetFriendAttack(same), same.nAttack + 1);
    EXPECT_EQ(skill->GetFriendAttack(other), other.nAttack + 1 + 2);
    // The bonuses add up to 1 + 3 = 4. The resting elf contributes neither its attack nor a bonus.
    EXPECT_EQ(skill->GetFriendTotalAttack(), same.nAttack + other.nAttack + 4);
}

// ---- the attack ----

TEST_F(SkillTest, AHitRollsCriticalAppliesBuffAndRaceAdvantage) {
    OpenPlayScene();
    TreasureManager* treasure = TreasureManager::getInstance();
    treasure->DoPickTreasure(6);
    // The value is set by hand so that the limit is exact: 2.5 percent adds 25 to the base of 50
    // out of 1000.
    TreasureManager::treasure_data_find(Treasure(), 6)->nVal = 2.5;  // critical up to 75
    const double attack = Own({0, RACE_HUMAN, 1, 1}, true).nAttack;
    struct Case {
        int roll;
        bool buff;
        int enemyRace;
        double damage;
        bool critical;
    };
    // A critical hit and the buff each multiply by 1.5. A human deals 1.1 times the damage to an
    // elf and 0.9 times to a demon. The factors combine, so a buffed critical hit on an elf deals
    // 1.5 * 1.5 * 1.1 = 2.475 times the attack.
    const Case cases[] = {
        {75, false, RACE_HUMAN, attack * 1.5, true},
        {76, false, RACE_HUMAN, attack, false},
        {76, false, RACE_ELF, attack * 1.1, false},
        {76, false, RACE_DEMON, attack * 0.9, false},
        {1, true, RACE_ELF, attack * 1.5 * 1.5 * 1.1, true},
        {1000, true, RACE_HUMAN, attack * 1.5, false},
    };
    const double id = Skill()->arFriendList.back()->nItemId;
    for (const Case& c : cases) {
        // Cleared in each round, since the recorder would otherwise add the hits of earlier cases.
        scene.hits.clear();
        scene.criticalEffects = 0;
        Stage()->bGameBuff = c.buff;
        Stage()->nNowEnemyRace = c.enemyRace;
        fresh_->Roll1000(c.roll);
        skill->AttackDo(id);
        ASSERT_EQ(scene.hits.size(), 1u);
        EXPECT_DOUBLE_EQ(scene.hits[0].first, c.damage) << c.roll;
        EXPECT_EQ(scene.hits[0].second, c.critical);
        EXPECT_EQ(scene.criticalEffects, c.critical ? 1 : 0);
        EXPECT_EQ(scene.raceEffects.back(), RACE_HUMAN);
        EXPECT_EQ(Effects().back(), "Atk1_1.mp3");
    }
}

TEST_F(SkillTest, BaseCriticalChanceIsFivePercent) {
    OpenPlayScene();
    const double id = Own({}, true).nItemId;
    // Without a treasure the limit is 50 of 1000 and inclusive: 50 is critical, 51 is not.
    fresh_->Roll1000(50);
    skill->AttackDo(id);
    fresh_->Roll1000(51);
    skill->AttackDo(id);
    ASSERT_EQ(scene.hits.size(), 2u);
    EXPECT_TRUE(scene.hits[0].second);
    EXPECT_FALSE(scene.hits[1].second);
}

TEST_F(SkillTest, NoHitLandsOnAFallenEnemyOrWithoutThePlayScene) {
    const double id = Own({}, true).nItemId;
    // The first call has no play scene, the second has one but the enemy is already down. Neither
    // may record a hit.
    skill->AttackDo(id);
    OpenPlayScene();
    scene.defeated = true;
    skill->AttackDo(id);
    EXPECT_TRUE(scene.hits.empty());
    EXPECT_EQ(fresh_->Left(), 0u);
}

TEST_F(SkillTest, AttacksWaitWhileTheStageIsSuspended) {
    OpenPlayScene();  // on the play scene
    const double id = Own({}, true).nItemId;
    GameLogicManager::getInstance()->battleMode = true;
    // Attack() starts the motion, while the hit itself is dealt by AttackDo(). In battle mode the
    // motion doesn't even start.
    skill->Attack(id);
    EXPECT_TRUE(scene.motions.empty());
    GameLogicManager::getInstance()->battleMode = false;
    Stage()->bGameDouble = true;
    skill->Attack(id);
    EXPECT_EQ(scene.motions, (std::vector<double>{id}));
    EXPECT_EQ(scene.speed, 2.0f);
    skill->Attack(12345);  // gone from the list
    EXPECT_EQ(scene.motions.size(), 1u);
}

// ---- grants ----

TEST_F(SkillTest, GrantsGetFreshIdsAndJoinTheDeckWhileThereIsRoom) {
    OpenPlayScene();
    Skill()->nFrGenId = 40;
    // Leaves out id, attack, price and cooldown, which the grant has to fill in by itself.
    FriendItem given;
    given.nRaceId = 5;
    given.nRaceType = RACE_ELF;
    given.nChrLevel = 3;
    given.nGrade = 2;
    given.nStep = 5;
    given.nName = "elf5";
    skill->InsertFriendGet(given);
    FriendItem* got = skill->GetFriendItem(40);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->bBuy);
    EXPECT_TRUE(got->bAttackMode);
    EXPECT_EQ(got->nAttack, 0.5 * StatManager::GetStPower(2, 0, 3, 5));
    // Level 3 * factor 20 for step 5 * grade 2, so 120.
    EXPECT_EQ(got->nPrice, 3 * 20 * 2);
    EXPECT_EQ(got->nCooltime, 2.0);
    EXPECT_EQ(Skill()->nFrGenId, 41);
    EXPECT_EQ(scene.deck, (std::vector<double>{40}));
}

TEST_F(SkillTest, PackageCompanions) {
    Options()->nChrType = RACE_DEMON;
    // Sets how often the companion of package 3 has been reborn; the other two packages ignore it.
    Shop()->nP3 = 2;
    skill->MakeFriendForPackage(1);
    skill->MakeFriendForPackage(2);
    skill->MakeFriendForPackage(3);
    skill->MakeFriendForPackage(4);  // no such package
    ASSERT_EQ(Skill()->arFriendList.size(), 3u);
    // The third one has index 10 and two rebirths, which makes its step 10 + 11 * 2 = 32. The
    // unknown package 4 adds no entry.
    const struct { int index, reborn, step; } expected[] = {{3, 0, 3}, {6, 0, 6}, {10, 2, 32}};
    for (size_t i = 0; i < 3; ++i) {
        const FriendItem& item = *Skill()->arFriendList[i];
        EXPECT_EQ(item.nRaceId, expected[i].index);
        EXPECT_EQ(item.nReborn, expected[i].reborn);
        EXPECT_EQ(item.nStep, expected[i].step);
        EXPECT_EQ(item.nRaceType, RACE_DEMON);
        EXPECT_EQ(item.nGrade, 7);
        EXPECT_EQ(item.nChrLevel, 10);
        // All three arrive at level 10, so their next price is the grade-up price of 100 * 7.
        EXPECT_EQ(item.nPrice, 700);
        EXPECT_EQ(item.nName, StatManager::getInstance()->GetChrName(RACE_DEMON, item.nRaceId));
    }
}

}  // namespace
