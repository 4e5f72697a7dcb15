#include "logic/StatManager.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "common/Saturating.h"
#include "logic/GameLogicManager.h"
#include "logic/QuestManager.h"
#include "logic/RuleText.h"
#include "logic/TreasureManager.h"
#include "store/records/GameLogicData.h"
#include "store/records/StatData.h"

namespace {

// 770 level ups make one rebirth cycle: 11 evolution stages of 7 grades of 10 levels.
constexpr int kLevelsPerRebirth = 770;

// Multiplies in 32-bit signed arithmetic as long as the product fits; a product that would wrap
// is carried on in double precision instead, so a price can grow past 2^31 but never turn
// negative or small.
struct PriceProduct {
    std::int32_t exact = 1;
    double wide = 1;
    bool overflowed = false;

    // A factor past 32 bits (from counters stored at their limit) only widens the product.
    void Times(std::int64_t factor) {
        wide *= factor;
        if (!overflowed && __builtin_mul_overflow(exact, factor, &exact)) {
            overflowed = true;
        }
    }
    double Value() const { return overflowed ? wide : static_cast<double>(exact); }
};

}  // namespace

StatManager* StatManager::getInstance() {
    static StatManager* instance = new StatManager();
    return instance;
}

StatManager::StatManager() = default;
StatManager::~StatManager() = default;

StatData* StatManager::GetData() {
    return record_.get();
}

void StatManager::ReplaceData(std::unique_ptr<StatData> record) {
    record_ = std::move(record);
}

void StatManager::ResetTransient() {}

double StatManager::GetPowerBase(int imgId) {
    if (imgId >= 0 && imgId <= 9) {
        return 10 + imgId;
    }
    return imgId == 10 ? 100 : 10;
}

double StatManager::GetStPower(int grade, int reborn, int chrLevel, int imgId) {
    // The earlier stages count at full strength (grade 7, level 10: 7/5 + 10/10 = 2.4).
    double earlier = 0;
    const int known = imgId < 11 ? imgId : 11;
    for (int k = 0; k < known; ++k) {
        earlier += GetPowerBase(k);
    }
    if (imgId > 11) {
        earlier += 10.0 * (imgId - 11);  // every stage past 10 has the base of 10
    }
    double power = GetPowerBase(imgId) * (grade / 5.0 + chrLevel / 10.0) + 2.4 * earlier;
    // Once the power is infinite (from about 300 rebirths) or zero, further factors change
    // nothing: stopping there keeps a damaged save with billions of rebirths from stalling every
    // power computation.
    for (int i = 0; i < reborn && std::isfinite(power) && power != 0; ++i) {
        power *= 10;
    }
    return power;
}

void StatManager::LevelUpDo() {
    StatData* d = record_.get();
    if (d->nChrLevel == 10) {
        d->nGrade = SaturatingAdd(d->nGrade, 1);
        if (d->nGrade > 7) {
            d->nGrade = 1;
        }
    }
    d->nChrLevel = SaturatingAdd(d->nChrLevel, 1);
    if (d->nChrLevel > 10) {
        d->nChrLevel = 1;
    }
    IncreaseLevel();
    const double power = GetStPower(d->nGrade, d->nReborn, d->nChrLevel, d->nImgId);
    d->nAttack = power * 0.5;
    d->nHPMax = power * 40;
    d->nHPNow = d->nHPMax;
}

void StatManager::IncreaseLevel() {
    StatData* d = record_.get();
    d->nLevel = SaturatingAdd(d->nLevel, 1);
    QuestManager::getInstance()->ClearAchieve(QUEST_LEVEL, d->nLevel);
    d->nNeedExp = SaturatingAdd(d->nNeedExp, 10);
    if (d->nAcExp < 0) {
        d->nAcExp = 0;
    }
    d->nExp = d->nAcExp;
    d->nAcExp = 0;
    if (d->nExp >= d->nNeedExp) {
        d->nAcExp = SaturatingSubtract(d->nExp, d->nNeedExp);
        d->nExp = d->nNeedExp;
    }
}

void StatManager::ChangeExp(int amount) {
    StatData* d = record_.get();
    d->nExp = SaturatingAdd(d->nExp, amount);
    if (d->nExp >= d->nNeedExp) {
        if (d->nAcExp < 0) {
            d->nAcExp = 0;
        }
        d->nAcExp = SaturatingAdd(d->nAcExp, SaturatingSubtract(d->nExp, d->nNeedExp));
        d->nExp = d->nNeedExp;
    }
}

bool StatManager::EvolutionDo() {
    StatData* d = record_.get();
    const bool reborn = d->nChrLevel == 10 && d->nGrade == 7 && d->nImgId == 10;
    if (reborn) {
        // A new cycle always plays with the enemy scaling on.
        if (GameLogicData* stage = GameLogicManager::getInstance()->GetData()) {
            stage->StageBalOk = true;
        }
        d->nReborn = SaturatingAdd(d->nReborn, 1);
    }
    d->nStep = SaturatingAdd(d->nStep, 1);
    if (d->nStep % 11 == 0) {
        d->nClass = SaturatingAdd(d->nClass, 1);
    }
    d->nImgId = SaturatingAdd(d->nImgId, 1);
    if (d->nImgId > 10) {
        d->nImgId = 0;
    }
    LevelUpDo();
    int nextStage = d->nImgId + 1;
    if (nextStage >= 11) {
        nextStage = 0;
    }
    const int nextReborn = d->nImgId == 10 ? d->nReborn + 1 : d->nReborn;
    d->nNextAttack = 0.5 * GetStPower(1, nextReborn, 1, nextStage);
    return reborn;
}

bool StatManager::IsEnableGradeUp() {
    return record_->nChrLevel == 10;
}

bool StatManager::IsEvolutionMe() {
    return record_->nChrLevel == 10 && record_->nGrade == 7;
}

bool StatManager::IsExpFullForLevelUp() {
    return true;
}

MONEY_TYPE StatManager::GetMoneyTypeForLevelUp() {
    return record_->nChrLevel == 10 ? MONEY_GEM : MONEY_SILVER;
}

double StatManager::GetMoneyForLevelUp() {
    const StatData* d = record_.get();
    PriceProduct price;
    if (d->nChrLevel == 10) {
        price.Times(d->nGrade);
        price.Times(d->nReborn + 3LL);
        return price.Value();
    }
    price.Times(10);
    price.Times(d->nChrLevel);
    price.Times(10LL * d->nImgId + 10);
    price.Times(d->nGrade + 7LL * (d->nStep / 11));
    price.Times(d->nReborn + 1LL);
    return price.Value();
}

bool StatManager::IsFullMoneyForLevelUp() {
    const StatData* d = record_.get();
    const double price = GetMoneyForLevelUp();
    switch (GetMoneyTypeForLevelUp()) {
        case MONEY_SILVER:
            return price <= d->nSilver;
        case MONEY_GOLD:
            return price <= d->nGold;
        default:
            return price <= d->nGem;
    }
}

double StatManager::BuffAttack() {
    TreasureManager* treasures = TreasureManager::getInstance();
    GameLogicManager* logic = GameLogicManager::getInstance();
    double bonus = treasures->GetTreasureVal("MY_ATK");
    // Every side mode counts as a battle here, the dungeon too: only the boosts make an
    // exception for the dungeon.
    if (logic->battleMode) {
        bonus += treasures->GetTreasureVal("MY_BAT_ATK");
    } else if (logic->GetData() != nullptr && logic->GetData()->bGameAuto) {
        bonus += treasures->GetTreasureVal("MY_AUTO_ATK");
    } else {
        bonus += treasures->GetTreasureVal("MY_TOUCH_ATK");
    }
    return bonus;
}

double StatManager::GetAttack() {
    return record_->nAttack + BuffAttack();
}

double StatManager::GetNextAttack() {
    return record_->nNextAttack + BuffAttack();
}

std::string StatManager::GetChrName(int race, int id) {
    const std::string key = RuleText::RaceWord(race) + std::to_string(id);
    return RuleText::Local(key, key);
}

int StatManager::GetLevel() {
    StatData* d = record_.get();
    if (d->nReborn > 0 && d->nLevel <= kLevelsPerRebirth - 1) {
        const long long converted =
            static_cast<long long>(d->nReborn) * kLevelsPerRebirth + d->nLevel;
        d->nLevel = converted > INT_MAX ? INT_MAX : static_cast<int>(converted);
    }
    return d->nLevel;
}

double StatManager::GetEvolutionPrice() {
    const StatData* d = record_.get();
    if (d->nImgId == 10) {
        return 100.0 * (static_cast<double>(d->nReborn) + 1);
    }
    return (static_cast<double>(d->nImgId) + 2) * 50;
}
