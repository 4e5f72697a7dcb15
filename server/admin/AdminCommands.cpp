/*
 * Carries out one admin command, given as separate words, against the storage and returns the
 * process's exit status. RunAdminCommand picks a branch by the leading words and, for some
 * commands, their count; the helpers check arguments before the storage is asked to change
 * anything. Bad arguments leave through the `usage` lambda with 2, a refusal by the storage prints
 * to `err` and gives 1, and results go to `out`.
 */
#include "admin/AdminCommands.h"

#include <ctime>

#include "ServerContext.h"
#include "engine/Base64.h"
#include "http/FieldReader.h"

namespace realmtap_server {

const char* const kAdminUsage =
    "usage: realmtap-server admin --config FILE COMMAND\n"
    "  coupon add CODE ITEM [--uses N]\n"
    "  mail send USERID ITEM [MESSAGE]\n"
    "  ban USERID | unban USERID\n"
    "  war start | war end\n"
    "  players\n";

namespace {

// Counted in bytes, so a word in UTF-8 may hold fewer characters than this.
constexpr std::size_t kMaxWord = 128;

// TYPE_AMOUNT with a positive amount: what the game parses as a currency reward.
bool IsCurrencyItem(const std::string& item) {
    std::size_t underscore = item.find('_');
    if (underscore == std::string::npos || underscore == 0) {
        return false;
    }
    // Only the text between the first and second underscore is the amount: "Gem_100" gives 100,
    // and "Orb_5_x" gives 5 and passes. "Gem_0" fails, since the lowest amount is 1.
    std::string amount = item.substr(underscore + 1);
    amount = amount.substr(0, amount.find('_'));
    std::int64_t value = 0;
    return ParseDecimal(amount, 1, INT64_MAX, value);
}

// The named gifts must match exactly. They need the list because they are not currency items:
// "10gem" has no underscore, and "boost" in "ad_boost" is no number. Coupons are checked with
// IsCurrencyItem alone, so these names are refused there.
bool IsMailItem(const std::string& item) {
    static const char* const named[] = {"10gem",    "speed",    "power",   "ad_boost",
                                        "package1", "package2", "package3"};
    for (const char* name : named) {
        if (item == name) {
            return true;
        }
    }
    return IsCurrencyItem(item);
}

// Whole seconds only: 1500 ms prints as 1970-01-01 00:00:01 UTC. gmtime_r fills the local `utc`
// rather than a buffer shared by the process.
std::string TimeText(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

const char* RaceName(int race) {
    return race == 1 ? "human" : race == 2 ? "elf" : race == 3 ? "demon" : "?";
}

bool Usable(const std::string& word) {
    return !word.empty() && word.size() <= kMaxWord;
}

}  // namespace

int RunAdminCommand(const ServerConfig& config, Storage& storage,
                    const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    // Returns the status for bad usage, so a branch can report and leave in one statement.
    auto usage = [&](const std::string& why) {
        err << "realmtap-server admin: " << why << "\n" << kAdminUsage;
        return 2;
    };
    if (words.empty()) {
        return usage("no command");
    }
    // Read once for coupons, mails and bans; the war commands pass no time of their own.
    std::int64_t now = SystemNowMs();
    const std::string& command = words[0];
    std::size_t count = words.size();

    if (command == "coupon" && count >= 2 && words[1] == "add") {
        // Either exactly four words, or six with "--uses" in the fifth place.
        if (count != 4 && !(count == 6 && words[4] == "--uses")) {
            return usage("coupon add takes CODE ITEM [--uses N]");
        }
        Coupon coupon{words[2], words[3], 0, 0};
        if (!Usable(coupon.code) || !IsCurrencyItem(coupon.item)) {
            return usage("a coupon item is TYPE_AMOUNT, for example Gem_100 or Orb_5");
        }
        // Without --uses usesMax stays 0, which means any number of players. An explicit 0 is
        // therefore refused, and the upper bound keeps the cast to int exact.
        if (count == 6) {
            std::int64_t uses = 0;
            if (!ParseDecimal(words[5], 1, 1000000000, uses)) {
                return usage("--uses takes a whole number of at least 1");
            }
            coupon.usesMax = static_cast<int>(uses);
        }
        if (!storage.AddCoupon(coupon, now)) {
            err << "coupon " << coupon.code << " exists already\n";
            return 1;
        }
        out << "coupon " << coupon.code << " added: " << coupon.item << ", "
            << (coupon.usesMax == 0 ? std::string("any number of players")
                                    : std::to_string(coupon.usesMax) + " players")
            << "\n";
        return 0;
    }
    if (command == "mail" && count >= 2 && words[1] == "send") {
        if (count != 4 && count != 5) {
            return usage("mail send takes USERID ITEM [MESSAGE]");
        }
        Mail mail;
        mail.userId = words[2];
        mail.item = words[3];
        mail.message = count == 5 ? words[4] : "";
        mail.senderName = "admin";
        mail.sentAt = now;
        // The limit applies to the message as typed. Base64 makes four characters of every three
        // bytes, so a 10gem message of 4096 bytes is stored as 5464.
        if (!Usable(mail.userId) || !IsMailItem(mail.item) || mail.message.size() > 4096) {
            return usage(
                "a mail item is TYPE_AMOUNT (Gem_50), 10gem, speed, power, ad_boost or "
                "package1..3; the message at most 4096 bytes");
        }
        // The game shows the message of a 10gem mail through its host's text decoding (a player's
        // supporter gift comes encoded); the desktop host's is base64, so the admin's message is
        // sent the same way. Other gifts show their message as it is.
        if (mail.item == "10gem" && !mail.message.empty()) {
            mail.message = engine::Base64Encode(mail.message);
        }
        std::string mailId = storage.SendMail(mail);
        out << "mail " << mailId << " sent to " << mail.userId << ": " << mail.item << "\n";
        return 0;
    }
    // Repeating a ban or unban is no failure: the status is 0 either way, and only the wording
    // tells whether anything changed.
    if ((command == "ban" || command == "unban") && count == 2) {
        if (!Usable(words[1])) {
            return usage("a user id of 1 to 128 bytes");
        }
        bool ban = command == "ban";
        bool changed = storage.SetBanned(words[1], ban, now);
        out << words[1]
            << (changed ? (ban ? " banned" : " unbanned")
                        : (ban ? " was banned already" : " was not banned"))
            << "\n";
        return 0;
    }
    if (command == "war" && count == 2 && words[1] == "start") {
        // At the database's time, as the server's own war decisions.
        War war = storage.StartWar(std::nullopt, config.warSchedule.lengthMs);
        out << "war " << war.id << " started, ends " << TimeText(war.endsAt) << "\n";
        return 0;
    }
    if (command == "war" && count == 2 && words[1] == "end") {
        // An empty result means no war was running, which counts as refused and gives 1.
        std::optional<War> war = storage.EndWar(std::nullopt);
        if (!war) {
            err << "no war is running\n";
            return 1;
        }
        out << "war " << war->id << " ended\n";
        return 0;
    }
    if (command == "players" && count == 1) {
        // The heading spells out 20 as text, so it must change together with kShown. With exactly
        // 20 players the list is complete and the note is left out.
        constexpr int kShown = 20;
        std::int64_t total = storage.CountPlayers();
        out << total << (total == 1 ? " player" : " players")
            << (total > kShown ? ", the 20 most recent:" : "") << "\n";
        for (const PlayerSummary& player : storage.ListPlayers(kShown)) {
            out << "  " << player.userId << "  " << player.name << "  " << RaceName(player.race)
                << "  level " << player.level << "  saved " << TimeText(player.savedAt)
                << (player.banned ? "  banned" : "") << "\n";
        }
        return 0;
    }
    // Also reached by a known command whose words do not fit its branch, such as "ban" without a
    // user id or "war" with neither start nor end.
    return usage("unknown command: " + command);
}

}  // namespace realmtap_server
