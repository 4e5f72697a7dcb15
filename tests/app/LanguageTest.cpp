#include <gtest/gtest.h>

#include "AppFixture.h"
#include "common/QuillCommon.h"

namespace {

class LanguageTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        host_->AnswerWith("GetPreferredLanguage", [this](const auto&) { return device_; });
        host_->EchoArgument("getStringFromKey", 2);  // answers the language asked for
    }
    // A new run of the game on the device: the records read back from the store.
    std::string Run(const std::string& device) {
        device_ = device;
        app_->InitSetting();
        std::string asked = QuillCommon::getInstance()->GetStringFromKey("ok", "OK");
        app_->SaveDataAll();
        return asked;
    }
    GameHelperData* Settings() { return GameHelper::getInstance()->GetData(); }

    std::string device_;
};

TEST_F(LanguageTest, FirstRunTakesTheDeviceLanguageAndThePlayersChoiceStays) {
    EXPECT_EQ(Run("ko-KR"), "ko");
    EXPECT_EQ(Settings()->language, "ko");
    EXPECT_EQ(Settings()->prev_lan, "ko-KR");

    Settings()->language = "en";  // the language menu
    app_->SaveDataAll();
    EXPECT_EQ(Run("ko-KR"), "en");
    EXPECT_EQ(Settings()->prev_lan, "ko-KR");

    // The device language changed: it wins over the old choice, without the first-run gift.
    EXPECT_EQ(Run("ja-JP"), "ja");
    EXPECT_EQ(Settings()->prev_lan, "ja-JP");
    EXPECT_FALSE(Settings()->bJR);
}

TEST_F(LanguageTest, UnsupportedLanguagesGiveEnglish) {
    EXPECT_EQ(Run("pt-BR"), "en");
    EXPECT_EQ(Settings()->prev_lan, "pt-BR");
}

TEST_F(LanguageTest, AFirstRunInJapaneseMarksTheGiftOnce) {
    EXPECT_EQ(Run("ja-JP"), "ja");
    EXPECT_TRUE(Settings()->bJR);
    const double gems = StatManager::getInstance()->GetData()->nGem;
    EXPECT_EQ(gems, 600);  // the fresh save's 300 and the gift's 300
    store_.Reopen();
    EXPECT_EQ(Run("ja-JP"), "ja");
    EXPECT_TRUE(Settings()->bJR);
    EXPECT_EQ(StatManager::getInstance()->GetData()->nGem, gems);
}

}  // namespace
