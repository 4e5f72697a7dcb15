#include "logic/ScreenPorts.h"

namespace Ports {

// Created on first use and never destroyed, so a guard released during static destruction still
// finds its slot.
#define REALMTAP_PORT_SLOT(name, Port)            \
    PortSlot<Port>& name() {                      \
        static auto* slot = new PortSlot<Port>(); \
        return *slot;                             \
    }

REALMTAP_PORT_SLOT(Play, PlayScreen)
REALMTAP_PORT_SLOT(Boosts, BoostColumn)
REALMTAP_PORT_SLOT(Companions, CompanionTab)
REALMTAP_PORT_SLOT(Treasures, TreasureTab)
REALMTAP_PORT_SLOT(Achievements, AchievementScreen)
REALMTAP_PORT_SLOT(Shop, ShopTab)
REALMTAP_PORT_SLOT(RewardList, RewardListScreen)
REALMTAP_PORT_SLOT(Battle, BattleScreen)
REALMTAP_PORT_SLOT(Title, TitleScreen)
REALMTAP_PORT_SLOT(BattleRules, BattleModes)
REALMTAP_PORT_SLOT(App, AppObject)
REALMTAP_PORT_SLOT(Server, ServerClient)
REALMTAP_PORT_SLOT(Purchases, ShopPurchases)
REALMTAP_PORT_SLOT(Ads, AdDisplay)

#undef REALMTAP_PORT_SLOT

}  // namespace Ports
