/*
 * Pays out bought passes and packages by writing to the records and calling the managers that
 * start boosts or hand out items. Both kinds of purchase first rule out what they cannot pay, then
 * grant, then go through Finish, which turns advertisements off and saves everything. A purchase
 * that is refused returns before Finish, so it neither changes the advertisements nor triggers a
 * save.
 */
#include "services/ShopGrants.h"

#include "common/Saturating.h"
#include "logic/GameCounters.h"
#include "logic/GameLogicManager.h"
#include "logic/RuleText.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
#include "services/AdManager.h"
#include "store/records/AdData.h"
#include "store/records/GameLogicData.h"
#include "store/records/ShopData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"
#include "store/records/TreasureData.h"

namespace {

// 48 hours of the long speed boost and attack buff.
constexpr int kPassSeconds = 172800;
// Added to the present count: with 20 left, pass 3 makes it 120.
constexpr int kDoubledVideoRewards = 100;

}  // namespace

ShopGrants* ShopGrants::getInstance() {
    static ShopGrants* instance = new ShopGrants();
    return instance;
}

// The values follow the order of the struct's fields: package 1 is 150 gems, 200 gold, treasure 8
// and companion index 3. Zero gems is what tells BuyDonePackage that the number is unknown, so a
// real package needs some.
ShopGrants::Package ShopGrants::Contents(int package) {
    switch (package) {
        case 1:
            return {150, 200, 8, 3};
        case 2:
            return {600, 1000, 13, 6};
        case 3:
            return {2000, 3000, 14, 10};
        default:
            return {};
    }
}

// Passes 1 and 2 need the stage record; without it they fall through to the plain return. The time
// is set and not added, so buying again restarts it at 48 hours. It is written before the boost
// starts.
void ShopGrants::BuyDoneAdBuff(int pass) {
    GameLogicManager* rules = GameLogicManager::getInstance();
    GameLogicData* stage = rules->GetData();
    if (pass == 1 && stage != nullptr) {
        stage->Speed48 = kPassSeconds;
        rules->StartGameDouble();
    } else if (pass == 2 && stage != nullptr) {
        stage->Buff48 = kPassSeconds;
        rules->StartGameBuff();
    } else if (pass == 3) {
        if (AdData* ads = AdManager::getInstance()->GetData()) {
            ads->nBuffCnt = SaturatingAdd(ads->nBuffCnt, kDoubledVideoRewards);
        }
    } else {
        return;
    }
    Finish();
}

void ShopGrants::BuyDonePackage(int package) {
    const Package contents = Contents(package);
    ShopData* shop = ShopManager::getInstance()->GetData();
    // Checked before the first payment, so a refused package gives nothing at all.
    if (contents.gems == 0 || shop == nullptr) {
        return;
    }
    Purse::Add(MONEY_GEM, contents.gems);
    Purse::Add(MONEY_GOLD, contents.gold);
    TreasureManager::getInstance()->DoPickTreasure(contents.treasureId);
    // Package 3's god carries the rebirths of the grants before this one.
    SkillManager::getInstance()->MakeFriendForPackage(package);
    if (package == 1) {
        shop->bP1 = true;
    } else if (package == 2) {
        shop->bP2 = true;
    } else {
        // Counted only after the companion was made: the third grant still finds 2 and leaves 3.
        // At the limit the count stays put instead of wrapping.
        shop->nP3 = SaturatingAdd(shop->nP3, 1);
    }
    Ports::Play().Get().UpdateGem();
    Ports::Play().Get().UpdateOrb();
    Finish();
}

// The middle advertisement must be hidden before Ad_Show_Ok is cleared, because HideMiddleAd calls
// the host only while that flag is true. Saving comes last so that the cleared flag is stored with
// the grant.
void ShopGrants::Finish() {
    AdManager* ads = AdManager::getInstance();
    ads->HideMiddleAd();
    ads->SetFullAdForGame(false);
    if (AdData* record = ads->GetData()) {
        record->Ad_Show_Ok = false;
    }
    Ports::Shop().Get().RedrawShopList();
    if (Ports::Play().IsInstalled()) {
        RuleNotice::Show(RuleText::Local("buy_done", "buy_done"));
    }
    Ports::App().Get().SaveDataAll();
}
