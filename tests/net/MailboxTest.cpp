// The mailbox loop: one mail at a time, each granted only after the service confirms its
// deletion, the loop ending at the first mail that is not granted.

#include <gmock/gmock.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "app/GameApplication.h"
#include "common/QuillCommon.h"
#include "logic/SkillManager.h"
#include "net/JsonDataText.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Mail {
    std::string id;
    std::string item;
    std::string message;
};

// A mailbox on the scripted service: "getMailList" lists the first mail, "deleteMail" removes a
// mail that is there and says whether it was.
class MailboxTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        AnswerWith("getMailList", [this](const testing_helpers::PlatformRequest&) {
            std::lock_guard lock(mutex_);
            std::string list;
            if (!mails_.empty()) {
                const Mail& mail = mails_.front();
                list = "{\"item\": " + JsonDataText::Quote(mail.item) +
                       ", \"message\": " + JsonDataText::Quote(mail.message) +
                       ", \"mailId\": " + JsonDataText::Quote(mail.id) + "}";
            }
            return testing_helpers::PlatformReply{
                200, "{\"success\": true, \"info\": 0, \"result\": [" + list + "]}"};
        });
        AnswerWith("deleteMail", [this](const testing_helpers::PlatformRequest& request) {
            std::lock_guard lock(mutex_);
            bool deleted = false;
            for (auto it = mails_.begin(); it != mails_.end(); ++it) {
                if (request.data == "{\"mailId\": " + JsonDataText::Quote(it->id) + "}") {
                    mails_.erase(it);
                    deleted = !refuseDeletes_;
                    break;
                }
            }
            return testing_helpers::PlatformReply{
                200, std::string("{\"success\": ") + (deleted ? "true" : "false") + "}"};
        });
    }

    void Post(Mail mail) {
        std::lock_guard lock(mutex_);
        mails_.push_back(std::move(mail));
    }
    std::size_t MailsLeft() {
        std::lock_guard lock(mutex_);
        return mails_.size();
    }

    // The gift list as "type amount text" lines.
    static std::vector<std::string> Gifts() {
        std::vector<std::string> out;
        for (const auto& entry : Inbox()->arGiftRewardList) {
            out.push_back(std::to_string(entry->nRewardType) + " " +
                          QuillCommon::DoubleToString(entry->nReward) + " " + entry->msg);
        }
        return out;
    }

    std::mutex mutex_;
    std::deque<Mail> mails_;
    bool refuseDeletes_ = false;
};

TEST_F(MailboxTest, ThreeMailsAreDrainedInOrderOneAtATime) {
    ShowPlayScene();
    // The store reads through the same decoding, so only the mail's message changes.
    host_->AnswerWith("Decode_data", [](const std::vector<std::string>& args) {
        return args.at(0) == "c3VwcG9ydA" ? std::string("support") : args.at(0);
    });
    Post({"m1", "Gem_50", ""});
    Post({"m2", "Orb_5", "from the team"});
    Post({"m3", "10gem", "c3VwcG9ydA"});
    Server()->GetItemFromLumen();
    Finish();

    EXPECT_THAT(Functions(), ElementsAre("getMailList", "deleteMail", "getMailList", "deleteMail",
                                         "getMailList", "deleteMail", "getMailList"));
    // The currency gift's message is taken as received; the supporter gift's is decoded.
    EXPECT_THAT(Gifts(), ElementsAre("3 50 gift!", "2 5 from the team", "3 10 support"));
    EXPECT_EQ(MailsLeft(), 0u);
    // The granted gifts are in the store already.
    ShopData stored;
    stored.LoadData();
    EXPECT_EQ(stored.arGiftRewardList.size(), 3u);
}

TEST_F(MailboxTest, AMailThatDoesNotParseIsDeletedButGrantsNothingAndStopsTheLoop) {
    Post({"m1", "Gem_abc", "broken"});
    Post({"m2", "Gem_50", "never reached"});
    Server()->GetItemFromLumen();
    Finish();
    EXPECT_THAT(Functions(), ElementsAre("getMailList", "deleteMail"));
    EXPECT_THAT(Gifts(), IsEmpty());
    EXPECT_EQ(MailsLeft(), 1u);
    EXPECT_TRUE(LogHas("onGetItemResult fail"));
}

TEST_F(MailboxTest, AGiftIsGrantedOnlyWhenTheServiceConfirmsTheDeletion) {
    refuseDeletes_ = true;
    Post({"m1", "Gem_50", ""});
    Post({"m2", "Gem_60", ""});
    Server()->GetItemFromLumen();
    Finish();
    EXPECT_THAT(Functions(), ElementsAre("getMailList", "deleteMail"));
    EXPECT_THAT(Gifts(), IsEmpty());

    // A deletion that fails on the way grants nothing either.
    refuseDeletes_ = false;
    AnswerWith("deleteMail", [](const testing_helpers::PlatformRequest&) {
        return testing_helpers::PlatformReply{500, "{\"success\": true}"};
    });
    Server()->GetItemFromLumen();
    Finish();
    EXPECT_THAT(Gifts(), IsEmpty());
}

TEST_F(MailboxTest, ShopItemsAreDeliveredThroughTheShop) {
    for (const char* item : {"speed", "power", "ad_boost", "package1", "package2", "package3"}) {
        Post({std::string("m-") + item, item, ""});
    }
    Server()->GetItemFromLumen();
    Finish();
    EXPECT_THAT(ports_.calls,
                ElementsAre("BuyDoneAdBuff 1", "BuyDoneAdBuff 2", "BuyDoneAdBuff 3",
                            "BuyDonePackage 1", "BuyDonePackage 2", "BuyDonePackage 3"));
    EXPECT_EQ(MailsLeft(), 0u);
    EXPECT_TRUE(Inbox()->arShopMail.empty()) << "every deletion was confirmed";
}

// A package bought on the web arrives while no screen is up; the game is killed before the
// service's answer to the deletion arrives. After the restart the mail is listed again: it is
// deleted, not paid a second time.
TEST_F(MailboxTest, AMailedPackageIsGrantedOnceWithNoScreenUpAlsoAcrossARestart) {
    GameApplication app;  // the real saving of every record
    app.InitSetting();
    UseShopGrants();
    ASSERT_FALSE(Ports::Play().IsInstalled());
    const double gems = Player()->nGem;
    const double gold = Player()->nGold;
    Post({"p-1", "package1", ""});
    AnswerWith("deleteMail", [](const testing_helpers::PlatformRequest&) {
        return testing_helpers::PlatformReply{500, "killed before the answer"};
    });
    Server()->GetItemFromLumen();
    Finish();
    EXPECT_EQ(Player()->nGem, gems + 150);
    EXPECT_EQ(Player()->nGold, gold + 200);
    EXPECT_TRUE(Inbox()->bP1);
    EXPECT_EQ(MailsLeft(), 1u);

    // The restart: every record from the store, nothing of the old process kept.
    ServerHelper::getInstance()->ResetForTesting();
    app.InitSetting();
    EXPECT_EQ(Player()->nGem, gems + 150) << "the grant was saved before the deletion was asked";
    ASSERT_EQ(Inbox()->arShopMail.size(), 1u);
    const size_t companions = SkillManager::getInstance()->GetData()->arFriendList.size();

    AnswerWith("deleteMail", [this](const testing_helpers::PlatformRequest&) {
        std::lock_guard lock(mutex_);
        mails_.clear();
        return testing_helpers::PlatformReply{200, "{\"success\": true}"};
    });
    Server()->GetItemFromLumen();
    Finish();
    EXPECT_EQ(Player()->nGem, gems + 150);
    EXPECT_EQ(SkillManager::getInstance()->GetData()->arFriendList.size(), companions);
    EXPECT_EQ(MailsLeft(), 0u);
    EXPECT_TRUE(Inbox()->arShopMail.empty());
    ShopData stored;
    stored.LoadData();
    EXPECT_TRUE(stored.arShopMail.empty()) << "the confirmed deletion is kept at once";
    EXPECT_TRUE(stored.bP1);
}

TEST_F(MailboxTest, ASupporterGiftWaitsOnTheServiceUntilThePlaySceneAsks) {
    ShowTitleScene();
    Post({"m1", "10gem", ""});
    Server()->GetItemFromLumen();
    Finish();
    EXPECT_THAT(Functions(), ElementsAre("getMailList"));
    EXPECT_EQ(MailsLeft(), 1u);

    ShowPlayScene();
    Server()->GetItemFromLumen();
    Finish();
    EXPECT_THAT(Gifts(), ElementsAre("3 10 support_reward2!"));
    EXPECT_EQ(MailsLeft(), 0u);
}

TEST_F(MailboxTest, AListingSentTwiceAsksForOneDeletionAndGrantsOnce) {
    Post({"m1", "Gem_50", "twice"});
    const std::string listing =
        "{\"success\": true, \"result\": [{\"item\": \"Gem_50\", \"message\": \"twice\", "
        "\"mailId\": \"m1\"}]}";
    Server()->onGetItemFromLumen(true, listing);
    Server()->onGetItemFromLumen(true, listing);
    Finish();
    EXPECT_THAT(Gifts(), ElementsAre("3 50 twice"));
    int deletes = 0;
    for (const auto& function : Functions()) {
        deletes += function == "deleteMail";
    }
    EXPECT_EQ(deletes, 1);
}

TEST_F(MailboxTest, AListingOfSeveralMailsIsTakenOneMailAtATime) {
    // listCount asks for one; a service that sends more has the others asked for again.
    Post({"m1", "Gem_1", ""});
    Post({"m2", "Gem_2", ""});
    Server()->onGetItemFromLumen(
        true,
        "{\"success\": true, \"result\": [{\"item\": \"Gem_1\", \"message\": \"\", \"mailId\": "
        "\"m1\"}, {\"item\": \"Gem_2\", \"message\": \"\", \"mailId\": \"m2\"}]}");
    Finish();
    EXPECT_THAT(Gifts(), ElementsAre("3 1 gift!", "3 2 gift!"));
    EXPECT_THAT(Functions(), ElementsAre("deleteMail", "getMailList", "deleteMail", "getMailList"));
}

TEST_F(MailboxTest, BrokenListingsChangeNothing) {
    const char* listings[] = {
        "",
        "not json",
        "{\"success\": true, \"result\": {\"item\": \"Gem_5\"}}",
        "{\"success\": true, \"result\": [\"Gem_5\"]}",
        "{\"success\": true, \"result\": [{\"item\": \"Gem_5\", \"message\": \"no id\"}]}",
        "{\"success\": true, \"result\": [{\"item\": \"Gem_5\", \"mailId\": \"\"}]}",
        "{\"success\": true, \"result\": [{\"item\": 5, \"mailId\": 7",  // cut short
        "[1, 2, 3]",
    };
    for (const char* listing : listings) {
        Server()->onGetItemFromLumen(true, listing);
    }
    Server()->onGetItemFromLumen(false, Lumen::MadLumenRest::kFailureReply);
    Finish();
    EXPECT_THAT(Requests(), IsEmpty());
    EXPECT_THAT(Gifts(), IsEmpty());
}

TEST_F(MailboxTest, ANumericMailIdIsSentBackAsItsText) {
    Server()->onGetItemFromLumen(
        true, "{\"success\": true, \"result\": [{\"item\": \"Gem_5\", \"mailId\": 42}]}");
    Finish();
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].data, "{\"mailId\": \"42\"}");
}

}  // namespace
