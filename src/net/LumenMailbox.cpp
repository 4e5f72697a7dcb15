// The mailbox loop: one mail is asked for, its deletion is asked of the service, and only when
// the service confirms the deletion is the gift granted and the next mail asked for. So a gift is
// granted at most once, and the loop stops at the first mail that is not granted (an item that
// does not parse, a deletion the service refuses, a "10gem" mail while the play scene is away).
//
// A purchase (a boost pass or package bought for money) must be neither lost nor paid twice, so it
// goes the other way round: it is granted and saved, together with its mail id, before the
// deletion is asked; a mail whose id is remembered is only deleted again, not granted again, and
// the id is forgotten once the deletion is confirmed. A kill at any moment loses nothing: before
// the save the mail is still on the service, after it the id is in the store.

#include <memory>
#include <utility>

#include "common/Enums.h"
#include "common/QuillCommon.h"
#include "engine/Log.h"
#include "logic/GameHelper.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "net/JsonDataText.h"
#include "net/RewardItem.h"
#include "net/ServerHelper.h"
#include "net/platform/MadLumenRest.h"
#include "store/Dictionary.h"
#include "store/JsonConverter.h"
#include "store/records/ShopData.h"

namespace {

std::string Text(const std::string& key) {
    return QuillCommon::getInstance()->GetTextOrFallback(key, key);
}

bool ReplySucceeded(bool ok, const std::string& reply) {
    if (!ok) {
        return false;
    }
    auto dic = JsonConverter::getInstance()->dictionaryFrom(reply);
    return GetBoolFromDictionary("success", dic.get());
}

// A granted gift is kept at once: the service has already deleted its mail.
void SaveInbox() {
    if (ShopData* inbox = ShopManager::getInstance()->GetData()) {
        inbox->SaveData();
    }
}

// The id as the service sent it, a text or a number, in text form.
std::string MailIdOf(const Dictionary* mail) {
    const Value* id = mail->Find("mailId");
    if (id != nullptr && id->IsNumber()) {
        return JsonConverter::NumberText(id->DoubleView());
    }
    return GetStringFromDictionary("mailId", mail);
}

bool IsShopItem(const std::string& item) {
    return item == "speed" || item == "power" || item == "ad_boost" || item == "package1" ||
           item == "package2" || item == "package3";
}

}  // namespace

void ServerHelper::GetItemFromLumen() {
    if (IsBanned()) {
        return;
    }
    const std::string userId = FixedUserId();
    SendPlatform("getMailList",
                 JsonDataText().AddText("userId", userId).AddNumber("listCount", 1).Text(),
                 &ServerHelper::onGetItemFromLumen);
}

void ServerHelper::onGetItemFromLumen(bool ok, const std::string& reply) {
    if (!ok) {
        engine::Log("onGetItemFromLumen fail");
        return;
    }
    mailMessage.clear();
    mailShopItem.clear();
    auto dic = JsonConverter::getInstance()->dictionaryFrom(reply);
    auto mails = GetArrayFromDictionary("result", dic.get());
    if (!mails || mails->empty()) {
        return;
    }
    // One mail at a time: the request asks for one, and a reply that lists more leaves the others
    // on the service for the next ask. Handling several at once would run several loops side by
    // side over the one set of members above.
    const Value& entry = mails->at(0);
    if (!entry.IsDictionary()) {
        return;
    }
    const Dictionary* mail = entry.DictionaryView().get();
    const std::string item = GetStringFromDictionary("item", mail);
    const std::string mailId = MailIdOf(mail);
    if (mailId.empty()) {
        engine::Log("onGetItemFromLumen: a mail without its id is left alone");
        return;
    }
    const std::string message = GetStringFromDictionary("message", mail);

    if (item == "10gem") {
        // Left on the service until the play scene asks again.
        if (Ports::Play().IsInstalled()) {
            mailMessage = QuillCommon::getInstance()->Decode_data(message);
            DeleteMail(mailId, MailGrant::TenGems);
        }
    } else if (IsShopItem(item)) {
        // Without the shop's grants (no game launched) the purchase waits on the service.
        if (!Ports::Purchases().IsInstalled()) {
            return;
        }
        mailShopItem = item;
        ShopManager* shop = ShopManager::getInstance();
        if (!shop->IsShopMailGranted(mailId)) {
            shop->RememberShopMail(mailId);
            GrantShopItem(item);
            Ports::App().Get().SaveDataAll();
        }
        DeleteMail(mailId, MailGrant::ShopItem);
    } else {
        mailMessage = message;
        const RewardItem reward = RewardItem::Parse(item);
        rewardType = reward.type;
        rewardAmount = reward.amount;
        DeleteMail(mailId, MailGrant::Currency);
    }
}

void ServerHelper::DeleteMail(const std::string& mailId, MailGrant grant) {
    if (!mailsBeingDeleted_.insert(mailId).second) {
        engine::Log("deleteMail %s: already asked", mailId.c_str());
        return;
    }
    // What this mail grants, kept with its own deletion: another mailbox reply may change the
    // members before this one is answered.
    const std::string message = mailMessage;
    const std::string shopItem = mailShopItem;
    const int type = rewardType;
    const double amount = rewardAmount;
    Lumen::MadLumenRest::getInstance()->requestToFunction(
        "deleteMail", JsonDataText().AddText("mailId", mailId).Text(),
        [this, mailId, grant, message, shopItem, type, amount](bool ok, const std::string& reply) {
            mailsBeingDeleted_.erase(mailId);
            mailMessage = message;
            mailShopItem = shopItem;
            rewardType = type;
            rewardAmount = amount;
            switch (grant) {
                case MailGrant::TenGems:
                    onGet10GemResult(ok, reply);
                    break;
                case MailGrant::Currency:
                    onGetItemResult(ok, reply);
                    break;
                case MailGrant::ShopItem:
                    onGetShopInappResult(mailId, ok, reply);
                    break;
            }
        });
}

void ServerHelper::onGet10GemResult(bool ok, const std::string& reply) {
    if (!ReplySucceeded(ok, reply)) {
        return;
    }
    if (mailMessage.empty()) {
        mailMessage = Text("support_reward2");
    }
    ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_GEM, 10, mailMessage);
    SaveInbox();
    GetItemFromLumen();
}

void ServerHelper::onGetItemResult(bool ok, const std::string& reply) {
    if (ReplySucceeded(ok, reply) && rewardAmount > 0) {
        engine::Log("onGetItemResult success");
        if (mailMessage.empty()) {
            mailMessage = Text("gift");
        }
        ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, static_cast<MONEY_TYPE>(rewardType),
                                                     rewardAmount, mailMessage);
        SaveInbox();
        GetItemFromLumen();
    } else {
        engine::Log("onGetItemResult fail");
    }
    engine::Log("onGetItemResult data:%s", reply.c_str());
}

void ServerHelper::GrantShopItem(const std::string& item) {
    ShopPurchases& shop = Ports::Purchases().Get();
    if (item == "speed") {
        shop.BuyDoneAdBuff(1);
    } else if (item == "power") {
        shop.BuyDoneAdBuff(2);
    } else if (item == "ad_boost") {
        shop.BuyDoneAdBuff(3);
    } else if (item == "package1") {
        shop.BuyDonePackage(1);
    } else if (item == "package2") {
        shop.BuyDonePackage(2);
    } else if (item == "package3") {
        shop.BuyDonePackage(3);
    }
}

void ServerHelper::onGetShopInappResult(const std::string& mailId, bool ok,
                                        const std::string& reply) {
    // Granted already; until the deletion is confirmed the id stays, so the mail listed again is
    // not paid twice.
    if (!ReplySucceeded(ok, reply)) {
        return;
    }
    ShopManager::getInstance()->ForgetShopMail(mailId);
    SaveInbox();
    GetItemFromLumen();
}
