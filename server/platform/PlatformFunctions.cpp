/*
 * Looks up a platform function by name and runs it on the parsed request object. The handlers read
 * their text members through Members, give back its failure text when one does not fit, and
 * otherwise ask context.storage and build the JSON reply. They keep no state between calls: what
 * must last is in the storage, and the time comes from context.nowMs().
 */
#include "platform/PlatformFunctions.h"

#include <cmath>
#include <unordered_map>

#include "http/JsonReply.h"

namespace realmtap_server {

namespace {

// The text limits count bytes, not characters: an id of 128 bytes passes and one of 129 is too
// long.
constexpr std::size_t kMaxId = 128;
constexpr std::size_t kMaxItem = 64;
constexpr std::size_t kMaxCode = 64;
constexpr std::size_t kMaxSenderName = 512;  // an encoded name
constexpr std::size_t kMaxMessage = 4096;    // an encoded message
constexpr std::size_t kMaxBackup = 1024 * 1024;
constexpr int kMaxMailList = 20;

// Reads the string members of a request; the first problem becomes the failure reply.
class Members {
public:
    // Keeps a reference, so `data` must outlive the reader.
    explicit Members(const cJSON& data) : data_(data) {}

    // Sets `out` only when the member fits; otherwise `out` keeps its old value. Calls after a
    // failure still run, so a handler must test ok() before it uses any of the values.
    Members& Text(const char* key, std::size_t minBytes, std::size_t maxBytes, std::string& out) {
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(&data_, key);
        // An absent member gives a null item, which cJSON_IsString answers with false, so absent
        // and not a string are both reported as missing.
        if (!cJSON_IsString(item) || item->valuestring == nullptr) {
            Fail(std::string("missing ") + key);
            return *this;
        }
        std::string value = item->valuestring;
        // With minBytes 0 this cannot be true, which is how SendMail accepts an empty senderName
        // or message.
        if (value.size() < minBytes) {
            Fail(std::string("empty ") + key);
        } else if (value.size() > maxBytes) {
            Fail(std::string(key) + " too long");
        } else {
            out = std::move(value);
        }
        return *this;
    }

    bool ok() const { return error_.empty(); }
    std::string FailureText() const { return Failure(-1, error_).Text(); }

private:
    void Fail(std::string reason) {
        // Keeps the first reason. An empty error_ is also what ok() tests, so a reason must never
        // be empty.
        if (error_.empty()) {
            error_ = std::move(reason);
        }
    }
    const cJSON& data_;
    std::string error_;
};

std::string GetCurrentTime(ServerContext& context, const cJSON&) {
    return Success().Add("detail", 0).Add("currentTime", context.nowMs()).Text();
}

std::string GetBannedUser(ServerContext& context, const cJSON& data) {
    std::string userId;
    Members members(data);
    members.Text("userId", 1, kMaxId, userId);
    if (!members.ok()) {
        return members.FailureText();
    }
    // Both answers are successes; the number tells them apart, 0 for banned and 1 for not banned.
    if (context.storage.IsBanned(userId)) {
        return Success(0).Add("detail", "banned").Text();
    }
    return Success(1).Add("detail", "not banned").Text();
}

std::string ConfirmCoupon(ServerContext& context, const cJSON& data) {
    std::string code, userId;
    Members members(data);
    members.Text("coupon", 1, kMaxCode, code).Text("userId", 1, kMaxId, userId);
    if (!members.ok()) {
        return members.FailureText();
    }
    // Puts the same number in both members: refused(2) gives "success" false, "info" 2 and
    // "detail" 2.
    auto refused = [](int detail) {
        JsonReply reply;
        return reply.Add("success", false).Add("info", detail).Add("detail", detail).Text();
    };
    // Asked before the redemption, so that a banned player uses up none of the coupon's uses.
    if (context.storage.IsBanned(userId)) {
        return refused(1);
    }
    CouponRedemption redemption = context.storage.RedeemCoupon(code, userId, context.nowMs());
    switch (redemption.outcome) {
        case CouponOutcome::Granted:
            return Success().Add("detail", 0).Add("item", redemption.item).Text();
        case CouponOutcome::Exhausted:
            return refused(1);
        case CouponOutcome::AlreadyUsed:
            return refused(2);
        // Leaves the switch for the refusal with 3 below, which also gives the function a return
        // after the switch.
        case CouponOutcome::Unknown:
            break;
    }
    return refused(3);
}

std::string UserDataBackup(ServerContext& context, const cJSON& data) {
    Backup backup;
    Members members(data);
    members.Text("uid", 1, kMaxId, backup.userId).Text("data", 1, kMaxBackup, backup.data);
    if (!members.ok()) {
        return members.FailureText();
    }
    // A banned player's backup would carry what got them banned into a restore after the ban.
    if (context.storage.IsBanned(backup.userId)) {
        return Failure(1, "banned").Text();
    }
    // The clock is read once, so the reply names the very time that is stored with the backup.
    backup.savedAt = context.nowMs();
    context.storage.SaveBackup(backup);
    return Success().Add("detail", 0).Add("savedAt", backup.savedAt).Text();
}

std::string UserDataRestore(ServerContext& context, const cJSON& data) {
    std::string userId;
    Members members(data);
    members.Text("uid", 1, kMaxId, userId);
    if (!members.ok()) {
        return members.FailureText();
    }
    std::optional<Backup> backup = context.storage.LoadBackup(userId);
    if (!backup) {
        // 1 means that the request was sound but nothing is kept for this uid; unfit members give
        // -1.
        return Failure(1, "no backup").Text();
    }
    return Success().Add("detail", backup->data).Add("savedAt", backup->savedAt).Text();
}

std::string SendMail(ServerContext& context, const cJSON& data) {
    Mail mail;
    Members members(data);
    // `recieverId` is the key as requests spell it. Changing the spelling here alone would make
    // their mails fail as missing a member.
    members.Text("senderName", 0, kMaxSenderName, mail.senderName)
        .Text("recieverId", 1, kMaxId, mail.userId)
        .Text("message", 0, kMaxMessage, mail.message)
        .Text("item", 1, kMaxItem, mail.item);
    if (!members.ok()) {
        return members.FailureText();
    }
    // Players send each other one thing: the new player's thanks to the supporter who counted
    // them. Anything else (gems, a package, a boost) would be minted by the client; those come
    // by the admin command only.
    if (mail.item != kSupporterGift) {
        return Failure(1, "only the supporter gift can be sent").Text();
    }
    mail.sentAt = context.nowMs();
    // The mail goes in without an id, and the storage gives back the one it chose. If three
    // supports were counted for the receiver, a third gift is stored and a fourth gets nothing.
    std::optional<std::string> mailId = context.storage.SendSupporterGift(mail);
    if (!mailId) {
        return Failure(1, "no supporter gift is due to this player").Text();
    }
    return Success().Add("detail", 0).Add("mailId", *mailId).Text();
}

std::string GetMailList(ServerContext& context, const cJSON& data) {
    std::string userId;
    Members members(data);
    members.Text("userId", 1, kMaxId, userId);
    if (!members.ok()) {
        return members.FailureText();
    }
    int count = 1;
    const cJSON* listCount = cJSON_GetObjectItemCaseSensitive(&data, "listCount");
    // A missing, non-numeric or infinite listCount leaves the count at 1. The clamp is done on the
    // double, because converting one that is out of int's range is undefined: 0 becomes 1, 2.7
    // becomes 2 and 500 becomes 20.
    if (cJSON_IsNumber(listCount) && std::isfinite(listCount->valuedouble)) {
        count = static_cast<int>(std::fmin(std::fmax(listCount->valuedouble, 1), kMaxMailList));
    }
    std::string result = "[";
    // A banned player's mail waits until the ban is lifted.
    if (!context.storage.IsBanned(userId)) {
        for (const Mail& mail : context.storage.ListMail(userId, count)) {
            // Longer than the opening bracket means that a mail is already in, so the separator
            // goes before each mail but the first.
            if (result.size() > 1) {
                result += ", ";
            }
            result += JsonReply()
                          .Add("mailId", mail.mailId)
                          .Add("item", mail.item)
                          .Add("message", mail.message)
                          .Add("senderName", mail.senderName)
                          .Add("sentAt", mail.sentAt)
                          .Text();
        }
    }
    result += "]";
    // `result` is JSON text already, hence AddRaw; with no mail to show it is "[]".
    return Success().Add("detail", 0).AddRaw("result", result).Text();
}

std::string DeleteMail(ServerContext& context, const cJSON& data) {
    std::string mailId;
    Members members(data);
    members.Text("mailId", 1, kMaxId, mailId);
    if (!members.ok()) {
        return members.FailureText();
    }
    // The storage answers true for one call per mail, so a repeated request fails here and cannot
    // be taken for a second grant.
    if (!context.storage.DeleteMail(mailId, context.nowMs())) {
        return Failure(1, "no such mail").Text();
    }
    return Success().Add("detail", 0).Text();
}

using Function = std::string (*)(ServerContext&, const cJSON&);

// Built on the first call, which C++ makes thread-safe for a local static. The string_view keys
// point at literals, which live as long as the program; a key made from a temporary string would
// dangle.
const std::unordered_map<std::string_view, Function>& Functions() {
    static const std::unordered_map<std::string_view, Function> functions = {
        {"getCurrentTime", GetCurrentTime},   {"getBannedUser", GetBannedUser},
        {"confirmCoupon", ConfirmCoupon},     {"userDataBackup", UserDataBackup},
        {"userDataRestore", UserDataRestore}, {"sendMail", SendMail},
        {"getMailList", GetMailList},         {"deleteMail", DeleteMail},
    };
    return functions;
}

}  // namespace

// Catches nothing: a StorageError thrown inside a handler passes through to the caller.
std::optional<std::string> RunPlatformFunction(ServerContext& context, std::string_view function,
                                               const cJSON& data) {
    auto it = Functions().find(function);
    if (it == Functions().end()) {
        return std::nullopt;
    }
    return it->second(context, data);
}

}  // namespace realmtap_server
