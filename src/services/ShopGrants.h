#pragma once

#include "logic/ScreenPorts.h"

// What a boost pass or a package grants, wherever the purchase comes from: the shop tab's
// simulated purchase or a purchase mailed by the platform service. A service of the process, not
// a screen: made at launch, it installs the ShopPurchases port for as long as it lives, so a
// mailed purchase is paid whether or not any screen is up.
//
// Every grant ends with all records saved in one commit, so what it gave is in the store before
// the caller goes on (the mailbox asks for the mail's deletion only after that).
class ShopGrants : public ShopPurchases {
public:
    static ShopGrants* getInstance();

    // Pass 1 speed: "Speed48" = 48 h and the speed boost starts; pass 2 power: "Buff48" = 48 h
    // and the attack buff starts; pass 3 ad boost: 100 more doubled video rewards. Every pass
    // removes advertisements for good.
    void BuyDoneAdBuff(int pass) override;
    // Package 1, 2 or 3: gems, gold, a treasure and a grade-7 companion (package 3: a god with one
    // more rebirth for each earlier grant); packages 1 and 2 once only, 3 again and again.
    void BuyDonePackage(int package) override;

    // What package 1..3 contains (the popup shows it, the grant pays it); zeros for another.
    struct Package {
        double gems = 0;
        double gold = 0;
        int treasureId = 0;
        int companionIndex = 0;
    };
    static Package Contents(int package);

private:
    ShopGrants() = default;
    // Advertisements off for good, then the shop tab redrawn and "buy_done" shown while the play
    // scene is up, then every record saved.
    void Finish();

    PortGuard<ShopPurchases> port_ = Ports::Purchases().Install(*this);
};
