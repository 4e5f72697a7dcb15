// The platform-service functions: server time, ban check, coupons, cloud backup and restore, and
// the gift mail. The mailbox loop is in LumenMailbox.cpp.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/QuillCommon.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameCounters.h"
#include "logic/GameHelper.h"
#include "logic/ScreenPorts.h"
#include "logic/StatManager.h"
#include "net/JsonDataText.h"
#include "net/RewardItem.h"
#include "net/ServerHelper.h"
#include "net/platform/MadLumenRest.h"
#include "store/Dictionary.h"
#include "store/JsonConverter.h"
#include "store/records/GameHelperData.h"
#include "store/records/StatData.h"

namespace {

// The key is passed as its own fallback, so a text that is not found shows up on screen as its
// key.
std::string Text(const std::string& key) {
    return QuillCommon::getInstance()->GetTextOrFallback(key, key);
}

// Without a play layer the notice is dropped, not kept for later: a reply may arrive after the
// player has left the play scene.
void NotifyOnPlayScene(const std::string& key) {
    if (engine::Node* layer = Ports::PlayLayer()) {
        GameHelper::getInstance()->NotifyPopup(layer, Text(key), true);
    }
}

// A reply that is not a JSON object reads as an empty one: every field absent.
std::shared_ptr<Dictionary> ReadReply(const std::string& reply) {
    // Callers pass dic.get() straight to the field getters, so a null result is swapped for an
    // empty dictionary here.
    auto dic = JsonConverter::getInstance()->dictionaryFrom(reply);
    return dic ? dic : std::make_shared<Dictionary>();
}

}  // namespace

// Binds a reply handler of this class to one platform function. The lambda holds a bare `this`,
// which stays valid because getInstance() hands out one object that is never freed. The handler
// gets the reply unparsed and has to check `ok` itself.
void ServerHelper::SendPlatform(const std::string& function, const std::string& data,
                                void (ServerHelper::*callback)(bool, const std::string&)) {
    Lumen::MadLumenRest::getInstance()->requestToFunction(
        function, data,
        [this, callback](bool ok, const std::string& reply) { (this->*callback)(ok, reply); });
}

// ---------------------------------------------------------------------------------- requests

void ServerHelper::GetCurrentServerTime() {
    // A banned player sends nothing, so no reply comes and bOnline and bClockAbuse keep their
    // values.
    if (IsBanned()) {
        return;
    }
    SendPlatform("getCurrentTime", JsonDataText().Text(), &ServerHelper::onGetCurrentTime);
}

// Has no IsBanned() gate, unlike the other requests here: its reply both sets and clears bB, so a
// banned player must still be able to ask or the ban could not be lifted this way.
void ServerHelper::GetBanUserFromLumen() {
    const std::string userId = FixedUserId();
    SendPlatform("getBannedUser", JsonDataText().AddText("userId", userId).Text(),
                 &ServerHelper::OnBanUserFromLumen);
}

void ServerHelper::ConfirmCouponFromLumen(const std::string& code) {
    if (IsBanned()) {
        return;
    }
    const std::string userId = FixedUserId();
    const std::string data =
        JsonDataText().AddText("coupon", code).AddText("userId", userId).Text();
    // Logged before sending, so the log pairs this request with the reply data that
    // onConfirmCouponFromLumen() writes on both of its paths.
    engine::Log("onConfirmCouponFromLumen REQ :%s", data.c_str());
    SendPlatform("confirmCoupon", data, &ServerHelper::onConfirmCouponFromLumen);
}

void ServerHelper::SetDataToLumen(bool withPopup) {
    if (IsBanned()) {
        return;
    }
    // Chosen before the payload is built, because the early exit below reports its failure through
    // the same handler as a real reply.
    auto callback =
        withPopup ? &ServerHelper::onSetDataToLumen : &ServerHelper::onSetDataToLumenNotPopup;
    const std::string userId = FixedUserId();
    const std::string payload = Ports::App().Get().DataForClude();
    // An empty payload is not encoded: it stays empty, so the one check below covers both a
    // missing payload and a failed encoding.
    const std::string saveText =
        payload.empty() ? "" : QuillCommon::getInstance()->Encode_data(payload);
    if (saveText.empty()) {
        // No payload to give (or no encoding of it): sending an empty save would replace the
        // player's cloud backup with nothing.
        engine::Log("cloud backup: no save text to send");
        (this->*callback)(false, Lumen::MadLumenRest::kFailureReply);
        return;
    }
    SendPlatform("userDataBackup",
                 JsonDataText().AddText("uid", userId).AddText("data", saveText).Text(), callback);
}

// Asks with UserId(), not FixedUserId(): an id that is not fixed yet is sent as the temporary one,
// without going to the OS first. The flag picks the reply handler: the title one confirms a
// restore with a message box and only logs a failure, the other tells the player of a failure on
// the play scene.
void ServerHelper::GetDataFromLumen(bool atTitle) {
    if (IsBanned()) {
        return;
    }
    SendPlatform("userDataRestore", JsonDataText().AddText("uid", UserId()).Text(),
                 atTitle ? &ServerHelper::onGetDataFromLumenF : &ServerHelper::onGetDataFromLumen);
}

void ServerHelper::SendItemToLumen(const std::string& sender, const std::string& receiverId,
                                   const std::string& message, const std::string& item) {
    if (IsBanned()) {
        return;
    }
    QuillCommon* common = QuillCommon::getInstance();
    // Sender name and message are free text and travel encoded; the receiver id and the item text
    // go as they are. The key is sent spelled "recieverId", so respelling it here alone would
    // change the field the service receives.
    const std::string data = JsonDataText()
                                 .AddText("senderName", common->Encode_data(sender))
                                 .AddText("recieverId", receiverId)
                                 .AddText("message", common->Encode_data(message))
                                 .AddText("item", item)
                                 .Text();
    SendPlatform("sendMail", data, &ServerHelper::onSendItemToLumen);
}

// ---------------------------------------------------------------------------------- replies

void ServerHelper::onGetCurrentTime(bool ok, const std::string& reply) {
    engine::Log("response get current time");
    GameHelper* helper = GameHelper::getInstance();
    // bOnline is what isInternetConnected() reads. A failed time request therefore closes the gate
    // for the game-server requests until a later one succeeds.
    if (!ok) {
        engine::Log("response fail");
        helper->bOnline = false;
        return;
    }
    engine::Log("response success");
    auto dic = ReadReply(reply);
    // Milliseconds, truncated toward zero to whole seconds.
    const double millis = GetDoubleFromDictionary("currentTime", dic.get());
    // The range test comes before the cast because converting a NaN, an infinity or a double too
    // large for 64 bits is undefined in C++; such a value becomes 0. Normally 1700000000999 ms
    // gives 1700000000 s.
    const std::int64_t serverSeconds = std::isfinite(millis) && std::abs(millis) < 9.0e18
                                           ? static_cast<std::int64_t>(millis / 1000)
                                           : 0;
    const std::int64_t deviceSeconds = static_cast<std::int64_t>(engine::WallClock::Now());
    // Narrowed to int only to match %d in the log; ClockCheck() below gets the full 64-bit value.
    engine::Log("server time:%d  client time : %d", static_cast<int>(serverSeconds),
                static_cast<int>(deviceSeconds));
    // ClockCheck catches the cool-times up, measures the time away and checks the day when the
    // clocks agree within its tolerance (1199 s); 1200 s off either way is abuse.
    if (CoolTimeManager::getInstance()->ClockCheck(serverSeconds)) {
        helper->bClockAbuse = false;
    } else {
        // The message box appears in any scene, but only a running play scene is left for the
        // intro.
        helper->bClockAbuse = true;
        engine::MessageBox(Text("abusing_time"), Text("warning_title"));
        if (Ports::Play().IsInstalled()) {
            Ports::App().Get().RunIntroScene();
        }
    }
    // Set after clock abuse too: the service did answer, and the wrong clock is recorded
    // separately in bClockAbuse.
    helper->bOnline = true;
}

void ServerHelper::OnBanUserFromLumen(bool ok, const std::string& reply) {
    engine::Log("response OnBanUserFromLumen");
    GameHelperData* data = GameHelper::getInstance()->GetData();
    // A failed request leaves bB as it was, so a lost connection neither bans a player nor lifts a
    // ban.
    if (!ok || data == nullptr) {
        return;
    }
    auto dic = ReadReply(reply);
    const bool success = GetBoolFromDictionary("success", dic.get());
    const int info = GetIntFromDictionary("info", dic.get());
    // Both conditions are needed for a ban: success with info 1, or info 0 without success, clears
    // the flag.
    if (success && info == 0) {
        data->bB = true;
        engine::Log("result: %d 차단!!", info);
        Ports::App().Get().RunTitleScene();
    } else {
        data->bB = false;
    }
}

void ServerHelper::onConfirmCouponFromLumen(bool ok, const std::string& reply) {
    if (!ok) {
        engine::Log("onConfirmCouponFromLumen fail");
        NotifyOnPlayScene("coupon_error");
        engine::Log("onConfirmCouponFromLumen data:%s", reply.c_str());
        return;
    }
    auto dic = ReadReply(reply);
    const bool success = GetBoolFromDictionary("success", dic.get());
    const int detail = GetIntFromDictionary("detail", dic.get());
    if (success && detail == 0) {
        // "Gem_100" gives MONEY_GEM and 100. The result goes into the same two members that the
        // mailbox loop uses; DeleteMail() copies them per mail, so a coupon reply in between does
        // not change what a mail grants.
        const RewardItem item = RewardItem::Parse(GetStringFromDictionary("item", dic.get()));
        rewardType = item.type;
        rewardAmount = item.amount;
        StatData* player = StatManager::getInstance()->GetData();
        // An amount of 0, as from a text without a number field, or player data that is not loaded
        // skips the payment, the save and the popup alike.
        if (rewardAmount > 0 && player != nullptr) {
            std::string format;
            // A coupon of an unknown type pays silver.
            const int money =
                rewardType == MONEY_GEM || rewardType == MONEY_GOLD ? rewardType : MONEY_SILVER;
            Purse::Add(money, rewardAmount);
            // Follows `money`, not rewardType, so a coupon of an unknown type is announced as the
            // silver it was paid in.
            format = Text(money == MONEY_GEM    ? "reward_gem"
                          : money == MONEY_GOLD ? "reward_gold"
                                                : "reward_silver");
            // The service has spent the coupon: the reward is kept at once, not at the next save.
            player->SaveData();
            // The reward is already paid and saved at this point; only the display and the popup
            // depend on the play scene.
            if (Ports::Play().IsInstalled()) {
                PlayScreen& play = Ports::Play().Get();
                // The display names differ from the money types: MONEY_GOLD is refreshed by
                // UpdateOrb(), while silver, unknown types included, is refreshed by UpdateGold().
                if (rewardType == MONEY_GEM) {
                    play.UpdateGem();
                } else if (rewardType == MONEY_GOLD) {
                    play.UpdateOrb();
                } else {
                    play.UpdateGold();
                }
                const std::string amount = QuillCommon::DoubleToString(rewardAmount);
                // This popup's button leads on to GetItemFromLumen(), so a redeemed coupon also
                // gives the player a way into the mailbox loop.
                RewardItemFromLumen(Text("coupon_ok") + "\n" +
                                    QuillCommon::FormatOne(format, amount));
            }
        }
    } else if (detail == 1) {
        NotifyOnPlayScene("coupon_disable");
    } else if (detail == 2) {
        NotifyOnPlayScene("coupon_done");
    } else {
        // Detail 0 without success ends here too, as does any detail other than 1 and 2.
        NotifyOnPlayScene("coupon_not");
    }
    engine::Log("onConfirmCouponFromLumen data:%s", reply.c_str());
}

void ServerHelper::onSetDataToLumen(bool ok, const std::string& reply) {
    NotifyOnPlayScene(ok ? "cloud_save_done" : "cloud_save_fail");
    engine::Log(ok ? "onSetDataToLumen success" : "onSetDataToLumen fail");
    engine::Log("onSetDataToLumen data:%s", reply.c_str());
}

// The handler for saves made without a popup: the result goes to the log only, so the player is
// not interrupted.
void ServerHelper::onSetDataToLumenNotPopup(bool ok, const std::string& reply) {
    engine::Log(ok ? "onSetDataToLumenNOT success" : "onSetDataToLumenNOT fail");
    engine::Log("onSetDataToLumenNOT data:%s", reply.c_str());
}

// Restores the save carried by a restore reply. True only when the payload was taken: a payload
// that is damaged or not ours is refused whole by LoadDataByCloud and the device keeps its data.
bool ServerHelper::RestoreFrom(const std::string& reply, bool ok, int* info) {
    auto dic = ReadReply(reply);
    *info = GetIntFromDictionary("info", dic.get());
    // The transport, the success flag and info 0 must all agree before the payload is looked at.
    // `info` is already filled in by then, so the caller can tell the refusals apart.
    if (!ok || !GetBoolFromDictionary("success", dic.get()) || *info != 0) {
        return false;
    }
    // The save text comes back in "detail", in the encoding SetDataToLumen() gave it when it was
    // sent as "data".
    const std::string payload =
        QuillCommon::getInstance()->Decode_data(GetStringFromDictionary("detail", dic.get()));
    AppObject& app = Ports::App().Get();
    // The order matters: an empty payload stops the test before LoadDataByCloud() is called with
    // it.
    if (payload.empty() || !app.LoadDataByCloud(payload)) {
        engine::LogWarning("onGetDataFromLumen: the saved data could not be restored");
        return false;
    }
    // Reached only once the save has been taken, so a refused payload leaves the settings alone as
    // well.
    app.InitSetting();
    return true;
}

// On the title a failed restore shows nothing and starts no scene; the log is its only trace.
void ServerHelper::onGetDataFromLumenF(bool ok, const std::string& reply) {
    int info = -1;
    if (RestoreFrom(reply, ok, &info)) {
        engine::MessageBox(Text("data_find"), Text("notify"));
        Ports::App().Get().RunIntroScene();
    }
    engine::Log(ok ? "onGetDataFromLumen success" : "onGetDataFromLumen fail");
    engine::Log("onGetDataFromLumen data:%s", reply.c_str());
}

void ServerHelper::onGetDataFromLumen(bool ok, const std::string& reply) {
    int info = -1;
    if (RestoreFrom(reply, ok, &info)) {
        Ports::App().Get().RunIntroScene();
    } else {
        // Only an answered request with info 1 asks the player to check the cloud save. A payload
        // that came with info 0 but could not be decoded or loaded counts as a load failure.
        NotifyOnPlayScene(ok && info == 1 ? "check_cloud_save" : "cloud_load_fail");
    }
    engine::Log(ok ? "onGetDataFromLumen success" : "onGetDataFromLumen fail");
    engine::Log("onGetDataFromLumen data:%s", reply.c_str());
}

void ServerHelper::onSendItemToLumen(bool ok, const std::string& reply) {
    engine::Log(ok ? "onSendItemToLumen success" : "onSendItemToLumen fail");
    engine::Log("onSendItemToLumen data:%s", reply.c_str());
}

// ---------------------------------------------------------------------------------- reward popup

void ServerHelper::RewardItemFromLumen(const std::string& text) {
    engine::Node* layer = Ports::PlayLayer();
    // Without a play layer there is no popup and so no button: the mailbox is not asked from here.
    if (layer == nullptr) {
        return;
    }
    PopupButton next{[this] { NextItemFromLumen(); }, ""};
    next.normalImage = "button3_off.png";
    next.pressedImage = "button3_off_t.png";
    GameHelper::getInstance()->NotifyPopup(layer, text, true, next);
}

void ServerHelper::NextItemFromLumen() {
    // The popup is closed before the next mail is asked for. For a banned player that is all that
    // happens, since GetItemFromLumen() returns at its own gate.
    GameHelper::getInstance()->ClosePopup();
    GetItemFromLumen();
}
