/*
 * Keeps the recruits who fight beside the player: it rolls offers, sells them, levels and evolves
 * them, places up to three in the battle deck and works out their hits. Offers and owned recruits
 * share one list, arFriendList, told apart by bBuy; bAttackMode marks those in the deck. The
 * button handlers check, take the payment, change the item and then have the screens redrawn.
 * Evolution takes two steps: FriendLevelUp picks a partner into partnerId_, and EvolutionReal,
 * directly or after a popup, uses it up. Attack and name are derived values, so a change of level,
 * grade or index must be followed by RefreshCounters.
 */
#include "logic/SkillManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/QuillCommon.h"
#include "common/Saturating.h"
#include "engine/Random.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameCounters.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/RuleText.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/ShopData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"

namespace {

constexpr int kMaxOwned = 10;
constexpr int kDeckSlots = 3;
// The highest index, one past the end of kMultiplier, so code that reads the table has to treat it
// separately.
constexpr int kGod = 10;
constexpr int kTopGrade = 7;
constexpr int kTopLevel = 10;
constexpr double kCooltime = 2.0;
constexpr const char* kOfferCoolTime = "CoolTimeFriend";

// Character multiplier M by index 0..9.
constexpr int kMultiplier[10] = {5, 7, 10, 15, 20, 30, 40, 45, 50, 60};

// One row of the recruit table: rolls up to `upTo` give character `index`, priced in `money`
// between `low` and `high`.
struct OfferRow {
    // Cumulative, so a row's share is the gap to the row before: index 1 covers rolls 351 to 600,
    // a quarter of them.
    int upTo;
    int index;
    MONEY_TYPE money;
    int low;
    int high;
};
// Must stay sorted by upTo, since the first match wins. Indexes 9 and 10 have no row and are never
// offered.
constexpr OfferRow kOfferRows[] = {
    {350, 0, MONEY_GOLD, 100, 200},   {600, 1, MONEY_GOLD, 300, 500},
    {750, 2, MONEY_GOLD, 1000, 1500}, {830, 3, MONEY_GOLD, 2000, 2500},
    {900, 4, MONEY_GOLD, 3000, 3500}, {950, 5, MONEY_GEM, 500, 600},
    {980, 6, MONEY_GEM, 1000, 1500},  {990, 7, MONEY_GEM, 2000, 3000},
    {1000, 8, MONEY_GEM, 3000, 3500},
};

// Roll thresholds -> value, first match wins.
struct Step {
    int upTo;
    int value;
};
// Grade 7 takes rolls 1 to 10, one in a hundred, while grade 1 takes 401 to 1000. The level table
// runs the other way, low levels first, and stops at 8.
constexpr Step kGradeSteps[] = {{10, 7}, {30, 6}, {60, 5}, {100, 4}, {200, 3}, {400, 2}, {1000, 1}};
constexpr Step kLevelSteps[] = {{500, 1}, {900, 2}, {950, 3}, {960, 4},
                                {970, 5}, {980, 6}, {990, 7}, {1000, 8}};

template <size_t N>
int Lookup(const Step (&steps)[N], int roll) {
    for (const Step& step : steps) {
        if (roll <= step.upTo) {
            return step.value;
        }
    }
    // Reached only by a roll above the last threshold, which then counts as the last step.
    return steps[N - 1].value;
}

int Roll1000(engine::RandomBits& bits) {
    return static_cast<int>(engine::UniformInt(bits, 1, 1000));
}

int PlayerRace() {
    GameHelperData* settings = GameHelper::getInstance()->GetData();
    return settings ? settings->nChrType : RACE_HUMAN;
}

// The race of a recruit from another race than the player's: a draw 1..10 above 4 gives the
// first of the two other races, else the second.
int OtherRace(int playerRace, bool first) {
    switch (playerRace) {
        case RACE_HUMAN:
            return first ? RACE_DEMON : RACE_ELF;
        case RACE_DEMON:
            return first ? RACE_ELF : RACE_HUMAN;
        // Serves elves, and any value that is neither human nor demon.
        default:
            return first ? RACE_DEMON : RACE_HUMAN;
    }
}

bool SpeedBoostOn() {
    GameLogicData* stage = GameLogicManager::getInstance()->GetData();
    return stage && stage->bGameDouble;
}

float Speed() {
    return SpeedBoostOn() ? 2.0f : 1.0f;
}

void Effect(const char* file) {
    QuillCommon::getInstance()->PlayEffect(file);
}

// A two-second toast on the play scene, when there is one to show it on.
void Toast(const char* key) {
    if (engine::Node* layer = Ports::PlayLayer()) {
        GameHelper::getInstance()->ToastPopup(layer, RuleText::Local(key, key), 2.0f);
    }
}

bool CanPay(int moneyType, double price) {
    return GameHelper::getInstance()->IsBuyEnable(static_cast<MONEY_TYPE>(moneyType), price);
}

// Takes the money without checking the balance; callers check it beforehand.
void Pay(int moneyType, double price) {
    Purse::Subtract(moneyType, price);
    GameCounters::UpdateBalance(moneyType);
}

}  // namespace

SkillManager* SkillManager::getInstance() {
    static SkillManager* instance = new SkillManager();
    return instance;
}

SkillManager::SkillManager() = default;
SkillManager::~SkillManager() = default;

SkillData* SkillManager::GetData() {
    return record_.get();
}

void SkillManager::ReplaceData(std::unique_ptr<SkillData> record) {
    record_ = std::move(record);
}

void SkillManager::ResetTransient() {
    // -1 means that no evolution partner has been picked.
    partnerId_ = -1;
}

bool SkillManager::PlaySceneExists() {
    return Ports::Play().IsInstalled();
}

bool SkillManager::StageSuspended() {
    return GameLogicManager::getInstance()->StageSuspended();
}

bool SkillManager::PopupOpen() {
    return GameHelper::getInstance()->bPopupOpen;
}

void SkillManager::Notice(const std::string& key) {
    RuleNotice::Refuse(key);
}

// Gives 0 for kGod as well, because index 10 lies outside the table.
int SkillManager::CharacterMultiplier(int index) {
    return index >= 0 && index < 10 ? kMultiplier[index] : 0;
}

// ---- Queries ----

FriendItem* SkillManager::GetFriendItem(double id) {
    if (!record_) {
        return nullptr;
    }
    // Finds offers not yet bought as well as owned recruits, so callers that need one or the other
    // test bBuy themselves.
    for (const auto& item : record_->arFriendList) {
        if (item && item->nItemId == id) {
            return item.get();
        }
    }
    return nullptr;
}

namespace {

int OwnedCount(const SkillData& record) {
    return static_cast<int>(std::count_if(record.arFriendList.begin(), record.arFriendList.end(),
                                          [](const auto& item) { return item && item->bBuy; }));
}

}  // namespace

int SkillManager::GetFriendCount() {
    StatData* stat = StatManager::getInstance()->GetData();
    // From level 10 on this is a fixed answer and not a count; it lets FriendRefesh pass with
    // fewer than three recruits. Use OwnedCount where the real number matters.
    if (stat && stat->nLevel > 9) {
        return 3;
    }
    return record_ ? OwnedCount(*record_) : 0;
}

bool SkillManager::IsMaxFriend() {
    return record_ && OwnedCount(*record_) > kMaxOwned - 1;
}

int SkillManager::BattleCount() {
    if (!record_) {
        return 0;
    }
    return static_cast<int>(
        std::count_if(record_->arFriendList.begin(), record_->arFriendList.end(),
                      [](const auto& item) { return item && item->bBuy && item->bAttackMode; }));
}

bool SkillManager::IsMaxBattleFriend() {
    return BattleCount() > kDeckSlots - 1;
}

// True also when a higher index of that race is owned: a recruit with index 6 satisfies a question
// about index 4. Unbought offers do not count.
bool SkillManager::HasThisFriend(int race, int index) {
    if (!record_) {
        return false;
    }
    bool any = false;
    int highest = 0;
    for (const auto& item : record_->arFriendList) {
        if (item && item->bBuy && item->nRaceType == race) {
            // The first match is taken as it is, so the starting 0 never competes with a real
            // index.
            highest = any ? std::max(highest, item->nRaceId) : item->nRaceId;
            any = true;
        }
    }
    return any && highest >= index;
}

double SkillManager::GetFriendAttack(const FriendItem& item) {
    TreasureManager* treasures = TreasureManager::getInstance();
    // The bonus is a flat amount added for each recruit, so a deck of three gains it three times.
    // It is not stored in nAttack.
    double attack = item.nAttack + treasures->GetTreasureVal("FR_ATK");
    if (item.nRaceType != PlayerRace()) {
        attack += treasures->GetTreasureVal("FR_TA_ATK");
    }
    return attack;
}

// The deck's plain attack: critical hits, the stage buff and race advantage come in only in
// AttackDo.
double SkillManager::GetFriendTotalAttack() {
    double total = 0;
    if (!record_) {
        return total;
    }
    for (const auto& item : record_->arFriendList) {
        if (item && item->bBuy && item->bAttackMode) {
            total += GetFriendAttack(*item);
        }
    }
    return total;
}

double SkillManager::GetEvolutionPrice(const FriendItem& item) {
    // With nReborn 2 this gives 300 gems. Below kGod the table decides: index 3 costs 50 * 15 =
    // 750.
    if (item.nRaceId == kGod) {
        return 100.0 * item.nReborn + 100;
    }
    if (item.nRaceId >= 0 && item.nRaceId <= 9) {
        return 50.0 * kMultiplier[item.nRaceId];
    }
    return 150;
}

double SkillManager::GetRefreshPrice() {
    const int left = CoolTimeManager::getInstance()->GetRemainCoolTimeGap(kOfferCoolTime);
    // Whole-number division: 1500 left costs 5 gems, while 299 gives 0 and is raised to the
    // minimum of 1.
    return std::max(1, left / 300);
}

// ---- Rules ----

void SkillManager::RefreshCounters(FriendItem& item) {
    // Half the power that StatManager gives for the same grade, rebirths, level and index. Call it
    // after changing any of these, or the stored attack goes stale.
    item.nAttack =
        0.5 * StatManager::GetStPower(item.nGrade, item.nReborn, item.nChrLevel, item.nRaceId);
    item.nName = StatManager::getInstance()->GetChrName(item.nRaceType, item.nRaceId);
}

// Needs a record; both callers test for it first.
double SkillManager::NextItemId() {
    const double id = record_->nFrGenId;
    record_->nFrGenId = SaturatingAdd(record_->nFrGenId, 1);
    return id;
}

// nPrice and nPriceType have two uses: on an offer they are the purchase price, and on an owned
// recruit the cost of the next level. This writes the second.
void SkillManager::SetLevelUpPrice(FriendItem* item) {
    if (!item) {
        return;
    }
    item->nPriceType = MONEY_GOLD;
    // The step from level 10 to the next grade has its own price: 300 gold at grade 3.
    if (item->nChrLevel == kTopLevel) {
        item->nPrice = 100.0 * item->nGrade;
        return;
    }
    // Index 0 has no entry of its own in the table; an index outside 0..10 (only a damaged save
    // holds one) is priced like index 0.
    const std::int64_t m =
        item->nRaceId >= 1 && item->nRaceId <= 10 ? kMultiplier[item->nRaceId - 1] : 3;
    // Each full round of 11 steps counts like seven more grades. Index 10 at level 5, grade 1 and
    // nStep 21 costs 5 * 60 * (1 + 7) = 2400. The 64-bit factors keep the product from being
    // worked out in int.
    const std::int64_t price = static_cast<std::int64_t>(item->nChrLevel) * m *
                               (item->nGrade + 7 * static_cast<std::int64_t>(item->nStep / 11));
    item->nPrice = static_cast<double>(price);
}

// Moves one level on, carrying over like an odometer: level 10, grade 3 becomes level 1, grade 4,
// and level 10, grade 7 becomes level 1, grade 1 of the next index. It takes no payment and leaves
// the old price, so callers follow it with SetLevelUpPrice.
void SkillManager::LevelUpDo(FriendItem* item) {
    if (!item) {
        return;
    }
    bool evolution = false;
    if (item->nChrLevel == kTopLevel) {
        // Must be read before the grade is raised, because grade 7 wraps to 1 just below.
        evolution = item->nGrade == kTopGrade;
        item->nGrade = SaturatingAdd(item->nGrade, 1);
        if (item->nGrade > kTopGrade) {
            item->nGrade = 1;
        }
    }
    item->nChrLevel = SaturatingAdd(item->nChrLevel, 1);
    if (item->nChrLevel > kTopLevel) {
        item->nChrLevel = 1;
    }
    if (evolution) {
        // Tested before the index moves on, since index 10 wraps to 0 and the rebirth could no
        // longer be seen.
        if (item->nRaceId == kGod) {
            item->nReborn = SaturatingAdd(item->nReborn, 1);
        }
        item->nRaceId = SaturatingAdd(item->nRaceId, 1);
        if (item->nRaceId > kGod) {
            item->nRaceId = 0;
        }
        // Unlike the index, nStep does not wrap: after index 10 at step 10 comes index 0 at step
        // 11.
        item->nStep = SaturatingAdd(item->nStep, 1);
    }
    RefreshCounters(*item);
}

// Strongest first by stored nAttack, without treasure bonuses. Equal attacks keep their order and
// empty entries count as 0. The new order is kept in the record, and SetFriendBattle reads the
// list from its end.
void SkillManager::SortByAttack() {
    std::stable_sort(record_->arFriendList.begin(), record_->arFriendList.end(),
                     [](const auto& a, const auto& b) {
                         const double left = a ? a->nAttack : 0;
                         const double right = b ? b->nAttack : 0;
                         return left > right;
                     });
}

void SkillManager::MakeFriendThree() {
    if (!record_) {
        return;
    }
    auto& list = record_->arFriendList;
    // Clears the previous unsold offers; owned recruits stay. Pointers to the old offers must not
    // be used after this.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const auto& item) { return !item || !item->bBuy; }),
               list.end());

    // Read before the flag is set at the end, so that the three items of this call are treated
    // alike.
    const bool first = !record_->bFirstFriend;
    const int playerRace = PlayerRace();
    std::unique_ptr<engine::RandomBits> bits = engine::FreshRandom();
    for (int n = 0; n < 3; ++n) {
        auto item = std::make_shared<FriendItem>();
        item->nItemId = NextItemId();
        item->nCooltime = kCooltime;
        item->bBuy = false;
        item->bAttackMode = false;
        item->nReborn = 0;

        item->nRaceType = playerRace;
        // Rolls 801 to 1000, one in five, give a recruit of another race.
        if (Roll1000(*bits) > 800) {
            item->nRaceType = OtherRace(playerRace, QuillCommon::GetRandom(1, 10) > 4);
        }

        const int roll = Roll1000(*bits);
        // Preset to the last row, so `row` is valid even if no threshold matched. A roll of 640
        // picks index 2, priced from 1000 to 1500 gold.
        const OfferRow* row = &kOfferRows[std::size(kOfferRows) - 1];
        for (const OfferRow& candidate : kOfferRows) {
            if (roll <= candidate.upTo) {
                row = &candidate;
                break;
            }
        }
        item->nRaceId = row->index;
        item->nPriceType = row->money;
        item->nPrice = QuillCommon::GetRandom(row->low, row->high);
        // A new recruit's step equals its index. Evolution partners must match in nStep, so two
        // fresh recruits of one index can pair.
        item->nStep = item->nRaceId;

        item->nGrade = Lookup(kGradeSteps, Roll1000(*bits));
        item->nChrLevel = Lookup(kLevelSteps, Roll1000(*bits));

        // The very first offer welcomes the player: a strong first recruit and three free ones.
        if (first) {
            if (n == 0) {
                item->nRaceId = 4;
                item->nStep = 4;
                item->nGrade = kTopGrade;
                item->nChrLevel = kTopLevel;
            }
            item->nPriceType = MONEY_GOLD;
            item->nPrice = 0;
        }
        // Has to follow the welcome changes above, since attack and name are worked out from the
        // final index, grade and level.
        RefreshCounters(*item);
        list.push_back(std::move(item));
    }
    SortByAttack();
    record_->bFirstFriend = true;
    // GetRefreshPrice reads this same cool time, so a new offer also starts the refresh price
    // afresh.
    CoolTimeManager::getInstance()->StartCoolTime(kOfferCoolTime);
}

// Adds an owned copy of `given` under a new id. The name is taken over as given, while attack and
// price are worked out here. The limit of ten recruits is not applied to grants.
void SkillManager::InsertFriendGet(const FriendItem& given) {
    if (!record_) {
        return;
    }
    auto item = std::make_shared<FriendItem>(given);
    item->nItemId = NextItemId();
    item->nAttack =
        0.5 * StatManager::GetStPower(item->nGrade, item->nReborn, item->nChrLevel, item->nRaceId);
    item->bBuy = true;
    item->bAttackMode = false;
    SetLevelUpPrice(item.get());
    item->nCooltime = kCooltime;
    const bool joins = BattleCount() < kDeckSlots;
    // The raw pointer is taken before the move, which leaves `item` empty; the list keeps the
    // object alive.
    FriendItem* added = item.get();
    record_->arFriendList.push_back(std::move(item));
    if (joins) {
        added->bAttackMode = true;
        SetFriendBattle();
    }
}

// Grants arrive at level 10, grade 7, so their next step is already an evolution.
void SkillManager::MakeFriendForPackage(int kind) {
    FriendItem item;
    item.nRaceType = PlayerRace();
    item.nChrLevel = kTopLevel;
    item.nGrade = kTopGrade;
    switch (kind) {
        case 1:
        case 2:
            item.nRaceId = kind == 1 ? 3 : 6;
            item.nReborn = 0;
            item.nStep = item.nRaceId;
            break;
        case 3: {
            ShopData* shop = ShopManager::getInstance()->GetData();
            const int granted = shop ? shop->nP3 : 0;
            item.nRaceId = kGod;
            item.nReborn = granted;
            // Matches what LevelUpDo would have reached after that many rounds: with nP3 at 2, the
            // recruit has 2 rebirths and step 10 + 22 = 32. nP3 is read here but not raised.
            item.nStep = 10 + 11 * granted;
            break;
        }
        default:
            // An unknown kind grants nothing.
            return;
    }
    item.nName = StatManager::getInstance()->GetChrName(item.nRaceType, item.nRaceId);
    InsertFriendGet(item);
}

void SkillManager::SetFriendBattle() {
    // Without a play scene the bAttackMode flags still stand, and a later call can place the deck
    // from them.
    if (!record_ || !PlaySceneExists()) {
        return;
    }
    std::vector<double> members;
    const auto& list = record_->arFriendList;
    // Goes from the end of the list and stops at three, so if more are marked, those nearest the
    // end are placed.
    for (auto it = list.rbegin(); it != list.rend() && members.size() < kDeckSlots; ++it) {
        if (*it && (*it)->bBuy && (*it)->bAttackMode) {
            members.push_back((*it)->nItemId);
        }
    }
    Ports::Play().Get().PlaceBattleDeck(members, Speed());
}

void SkillManager::HideFriendBattle() {
    Ports::Play().Get().RemoveBattleDeck();
}

// Starts the motion only; the damage is worked out in AttackDo.
void SkillManager::Attack(double itemId) {
    if (StageSuspended()) {
        return;
    }
    FriendItem* item = GetFriendItem(itemId);
    if (!item || !item->bBuy) {
        return;
    }
    Ports::Play().Get().PlayAttackMotion(itemId, Speed());
}

void SkillManager::AttackDo(double itemId) {
    if (!PlaySceneExists() || Ports::Play().Get().IsEnemyDefeated()) {
        return;
    }
    // Looked up again by id, so a recruit who has since left the list deals no damage.
    FriendItem* item = GetFriendItem(itemId);
    if (!item || !item->bBuy) {
        return;
    }
    double attack = GetFriendAttack(*item);

    std::unique_ptr<engine::RandomBits> bits = engine::FreshRandom();
    // Chances are in thousandths: 50 is a base of 5 percent, and a treasure value of 2.5 adds 25,
    // making 75 or 7.5 percent.
    const int chance =
        static_cast<int>(10 * TreasureManager::getInstance()->GetTreasureVal("FR_CRITICAL")) + 50;
    const bool critical = Roll1000(*bits) <= chance;
    if (critical) {
        Ports::Play().Get().ShowCriticalEffect();
        attack *= 1.5;
    }
    GameLogicData* stage = GameLogicManager::getInstance()->GetData();
    if (stage && stage->bGameBuff) {
        // Stacks with a critical hit: 100 becomes 150 and then 225, before race advantage is
        // applied.
        attack *= 1.5;
    }
    Ports::Play().Get().ShowRaceEffect(item->nRaceType);
    Effect("Atk1_1.mp3");
    attack = ApplyRaceAdvantage(item->nRaceType, GameLogicManager::getInstance()->GetNowEnemyRace(),
                                attack);
    Ports::Play().Get().FriendHit(attack, critical);
}

// Expects partnerId_ from FriendLevelUp, but checks the partner and the gems again, as things may
// have changed while a popup was open.
void SkillManager::EvolutionReal(FriendItem* item) {
    if (!item || !record_) {
        return;
    }
    // The partner is the other half of the price: without it still in the list nothing happens.
    FriendItem* partner = partnerId_ != item->nItemId ? GetFriendItem(partnerId_) : nullptr;
    if (!partner || !partner->bBuy) {
        Ports::Companions().Get().NeedFriendForEvolutionPopup(item->nItemId);
        return;
    }
    const double price = GetEvolutionPrice(*item);
    if (Purse::Balance(MONEY_GEM) < price) {
        Notice("need_gem");
        return;
    }
    Effect("BtnTouch.mp3");
    Pay(MONEY_GEM, price);
    LevelUpDo(item);
    // After LevelUpDo, because the price depends on the new index, grade and level.
    SetLevelUpPrice(item);

    // Copied out because erasing may free the partner, and its id and deck state are still needed
    // below. `item` stays valid: the list moves its pointers, not the objects.
    const double partnerId = partner->nItemId;
    const bool partnerFought = partner->bAttackMode;
    auto& list = record_->arFriendList;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [partnerId](const auto& f) { return f && f->nItemId == partnerId; }),
               list.end());
    // Cleared so that another confirmation cannot use the old choice.
    partnerId_ = -1;
    Ports::Companions().Get().RemoveFriendRow(partnerId);
    Ports::Companions().Get().RedrawFriendRow(item->nItemId, true);
    if (partnerFought) {
        SetFriendBattle();
    }
}

// Only the item's id comes back from the popup; the partner has waited in partnerId_. If the item
// is gone, nothing happens.
void SkillManager::RestartFromPopup(double itemId) {
    EvolutionReal(GetFriendItem(itemId));
}

// ---- Button handlers ----

void SkillManager::BuyFriend(double itemId) {
    if (StageSuspended() || PopupOpen()) {
        return;
    }
    if (IsMaxFriend()) {
        Notice("full_friend");
        return;
    }
    FriendItem* item = GetFriendItem(itemId);
    if (!item || item->bBuy) {
        return;
    }
    if (!CanPay(item->nPriceType, item->nPrice)) {
        Notice(Purse::ShortageKey(item->nPriceType));
        return;
    }
    Effect("BtnTouch.mp3");
    // The purchase price must be paid before SetLevelUpPrice overwrites the same two fields.
    Pay(item->nPriceType, item->nPrice);
    item->bBuy = true;
    SetLevelUpPrice(item);
    Ports::Companions().Get().RedrawShopList();
    // The new recruit is not yet marked for battle and so is not counted; with two in the deck it
    // takes the third place.
    if (BattleCount() < kDeckSlots) {
        item->bAttackMode = true;
        SetFriendBattle();
    }
}

void SkillManager::FriendLevelUp(double itemId) {
    if (PopupOpen()) {
        return;
    }
    FriendItem* item = GetFriendItem(itemId);
    if (!item || !item->bBuy) {
        return;
    }
    // At the top of both scales the next step costs gems and a partner, not the gold in nPrice.
    if (item->nGrade == kTopGrade && item->nChrLevel == kTopLevel) {
        FriendItem* partner = nullptr;
        for (const auto& other : record_->arFriendList) {
            // The partner must be another owned recruit with the same race, index and step, also
            // at level 10 and grade 7. The first one in list order is taken, even if it is in the
            // deck.
            if (other && other.get() != item && other->nItemId != item->nItemId && other->bBuy &&
                other->nRaceId == item->nRaceId && other->nRaceType == item->nRaceType &&
                other->nStep == item->nStep && other->nChrLevel == kTopLevel &&
                other->nGrade == kTopGrade) {
                partner = other.get();
                break;
            }
        }
        if (!partner) {
            Ports::Companions().Get().NeedFriendForEvolutionPopup(itemId);
            return;
        }
        // Stored before the popup opens, since EvolutionReal finds the partner through this field.
        partnerId_ = partner->nItemId;
        // Index 10 falls back to 0 on evolving, so this step asks first. At nStep 10 the two lines
        // show the grade texts for 11 and 10.
        if (item->nRaceId == kGod) {
            const std::string text =
                QuillCommon::FormatOne(RuleText::Local("restart_m", "%s"),
                                       RuleText::Grade(GRADE_F, item->nStep + 1)) +
                "\n" +
                QuillCommon::FormatOne(RuleText::Local("restart_m2", "%s"),
                                       RuleText::Grade(GRADE_F, item->nStep));
            Ports::Play().Get().ShowRestartPopup(itemId, text);
        } else {
            EvolutionReal(item);
        }
        return;
    }
    if (!CanPay(item->nPriceType, item->nPrice)) {
        Notice(Purse::ShortageKey(item->nPriceType));
        return;
    }
    Effect("BtnTouch.mp3");
    // Pays the price shown so far; the two calls after it change the level and then set the next
    // price.
    Pay(item->nPriceType, item->nPrice);
    LevelUpDo(item);
    SetLevelUpPrice(item);
    Ports::Companions().Get().RedrawFriendRow(itemId, false);
}

void SkillManager::GoBattle(double itemId) {
    if (Ports::Play().Get().IsDeckSliding() || PopupOpen()) {
        return;
    }
    FriendItem* item = GetFriendItem(itemId);
    if (!item || !item->bBuy || item->bAttackMode) {
        return;
    }
    if (IsMaxBattleFriend()) {
        Notice("battle_max");
        return;
    }
    Effect("BtnTouch.mp3");
    // Set before SetFriendBattle, which builds the deck from these flags.
    item->bAttackMode = true;
    Ports::Companions().Get().RedrawFriendRow(itemId, false);
    SetFriendBattle();
}

// A recruit already at rest is not turned away: its flag stays false, and its row and the deck are
// simply drawn again.
void SkillManager::GoRest(double itemId) {
    if (Ports::Play().Get().IsDeckSliding() || PopupOpen()) {
        return;
    }
    FriendItem* item = GetFriendItem(itemId);
    if (!item || !item->bBuy) {
        return;
    }
    Effect("BtnTouch.mp3");
    item->bAttackMode = false;
    Ports::Companions().Get().RedrawFriendRow(itemId, false);
    SetFriendBattle();
}

void SkillManager::FireReal(double itemId) {
    // Closed first, so the popup goes away even when the dismissal is then refused.
    GameHelper::getInstance()->ClosePopup();
    FriendItem* item = GetFriendItem(itemId);
    if (!item || !item->bBuy) {
        return;
    }
    // Deck members must be sent to rest first, so the removal below never leaves a gap in the
    // placed deck.
    if (item->bAttackMode) {
        Toast("battle_fire");
        return;
    }
    auto& list = record_->arFriendList;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [itemId](const auto& f) { return f && f->nItemId == itemId; }),
               list.end());
    GameLogicData* stage = GameLogicManager::getInstance()->GetData();
    const double nowStage = stage ? stage->nNowStage : 0;
    // The draw gives a factor from 1.0 to 2.0: at stage 100, a draw of 15 pays 100 * 30 * 1.5 =
    // 4500 silver. Without stage data the pay is 0.
    const double pay = nowStage * 30 * (QuillCommon::GetRandom(10, 20) * 0.1);
    Purse::Add(MONEY_SILVER, pay);
    Ports::Play().Get().UpdateGold();
    Toast("fire_done");
    Ports::Companions().Get().RedrawFriendList();
}

void SkillManager::FriendRefesh(int tag) {
    if (Ports::Play().Get().IsDeckSliding()) {
        return;
    }
    if (GetFriendCount() <= 2) {
        Notice("free_friend_n");
        return;
    }
    if (tag == 1) {
        // Nothing is charged yet: the price is handed over with a callback, and FriendRefreshReal
        // does the work when it is called.
        Ports::Play().Get().CheckUseGem(GetRefreshPrice(), [this] { FriendRefreshReal(); });
    } else {
        Notice("need_gem");
    }
}

void SkillManager::FriendRefreshReal() {
    Ports::Play().Get().CloseCheckUseGem();
    // Worked out again, as the cool time may have run on since the question was shown. It must
    // also be read before MakeFriendThree restarts that cool time.
    const double price = std::floor(GetRefreshPrice());
    if (Purse::Balance(MONEY_GEM) < price) {
        Notice("need_gem");
        return;
    }
    Effect("BtnTouch.mp3");
    Purse::Subtract(MONEY_GEM, price);
    MakeFriendThree();
    Ports::Companions().Get().RedrawShopList();
    Ports::Play().Get().UpdateGem();
}

void SkillManager::CheckBtnEnable() {
    Ports::Companions().Get().CheckBtnEnable();
}
