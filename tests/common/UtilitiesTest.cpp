/*
 * Checks the shared helper singleton by calling it and reading back what reached the recording
 * fakes: the headless audio's call list and the fake host's call list. The player options and the
 * settings are global, so the fixture installs a fresh options object before each test and removes
 * both kinds of state afterwards. A test steers the helper in three ways: it flips fields in the
 * options, registers answers on the host, or stores settings. The tests outside the fixture cover
 * static functions and the defaults that apply when no options are installed.
 */
#include <gtest/gtest.h>

#include "common/PlayerOptions.h"
#include "common/QuillCommon.h"
#include "common/Settings.h"
#include "engine/Audio.h"
#include "helpers/TestWorld.h"
#include "host/FakeHost.h"
#include "host/Host.h"

namespace {

// Plain fields stand behind the virtual getters, so a test can change an option halfway through
// and the next helper call sees the new value.
struct TestOptions : PlayerOptions {
    bool music = true, effects = true, pushOff = false;
    std::string language = "en";
    bool MusicOn() override { return music; }
    bool EffectsOn() override { return effects; }
    bool NotificationsOff() override { return pushOff; }
    std::string LanguageInUse() override { return language; }
};

class UtilitiesTest : public ::testing::Test {
protected:
    // The raw pointer is taken before the move, because ownership then passes to SetPlayerOptions
    // and the local unique_ptr is left null.
    void SetUp() override {
        auto options = std::make_unique<TestOptions>();
        options_ = options.get();
        SetPlayerOptions(std::move(options));
    }
    // The helper reads process-wide options and settings. Without this step a link or a language
    // set by one test would still be there in the next.
    void TearDown() override {
        SetPlayerOptions(nullptr);
        Settings::getInstance().Clear();
    }
    // Reduces the recorded calls to their names, in call order, so one comparison checks both
    // which operations happened and their sequence.
    std::vector<std::string> AudioOps() const {
        std::vector<std::string> ops;
        for (const auto& call : audio_->Calls()) {
            ops.push_back(call.op);
        }
        return ops;
    }

    QuillCommon& common_ = *QuillCommon::getInstance();
    // Must stay declared above host_ and audio_: members are initialised in declaration order, and
    // both pointers are taken from this object.
    TestWorld world_;
    FakeHost* host_ = &world_.Host();
    engine::HeadlessAudio* audio_ = &world_.Audio();
    TestOptions* options_ = nullptr;
};

TEST_F(UtilitiesTest, SoundHonoursMusicAndEffectsOptions) {
    options_->music = false;
    options_->effects = false;
    common_.PlayBackGround("BGM.mp3", true);
    EXPECT_EQ(common_.PlayEffect("popup.mp3"), -1);
    common_.ResumeBackGround();
    common_.SoundResume();
    common_.EffectResume();
    common_.PauseBackGround();  // pausing is always allowed
    common_.EffectPause();
    // Seven calls leave three entries: PauseBackGround gives the first, EffectPause the other two.
    // The play and resume calls leave no trace while both options are off.
    EXPECT_EQ(AudioOps(),
              (std::vector<std::string>{"PauseMusic", "SetEffectsVolume", "PauseAllEffects"}));
    EXPECT_EQ(audio_->EffectsVolume(), 0.0f);

    // Drops the entries of the first half, so the list and the indices used below start again at
    // 0.
    audio_->Clear();
    options_->music = true;
    options_->effects = true;
    common_.PlayBackGround("BGM.mp3", true);
    int id = common_.PlayEffect("popup.mp3");
    EXPECT_GT(id, 0);
    common_.SoundResume();
    common_.EffectResume();
    EXPECT_EQ(AudioOps(), (std::vector<std::string>{"PlayMusic", "PlayEffect", "ResumeMusic",
                                                    "SetEffectsVolume", "ResumeAllEffects"}));
    // Index 1 is the effect because the sequence just checked begins with PlayMusic, then
    // PlayEffect.
    const auto& effect = audio_->Calls()[1];
    EXPECT_EQ(effect.file, "popup.mp3");
    EXPECT_FALSE(effect.loop);
    EXPECT_EQ(effect.pitch, 1.0f);
    EXPECT_EQ(effect.pan, 0.0f);
    EXPECT_EQ(effect.gain, 1.0f);
    EXPECT_TRUE(audio_->Calls()[0].loop);
    EXPECT_EQ(audio_->EffectsVolume(), 1.0f);
}

TEST_F(UtilitiesTest, InitSoundPreloadsMusicThenEffects) {
    common_.InitSound();
    std::vector<std::string> music, effects;
    // Any operation other than PreloadMusic lands in the effects list, so a stray call would upset
    // the count of 17.
    for (const auto& call : audio_->Calls()) {
        (call.op == "PreloadMusic" ? music : effects).push_back(call.file);
    }
    EXPECT_EQ(music, (std::vector<std::string>{"battle.mp3", "BGM.mp3", "battle_Lose.mp3",
                                               "battle_Win.mp3"}));
    ASSERT_EQ(effects.size(), 17u);
    EXPECT_EQ(effects.front(), "Atk0.mp3");
    EXPECT_EQ(effects.back(), "getCoin.mp3");
    // Sorting into two lists loses the order between the kinds, so the first call is looked at
    // separately.
    EXPECT_EQ(audio_->Calls().front().op, "PreloadMusic");
}

TEST_F(UtilitiesTest, TextsAskTheHostInTheLanguageInUse) {
    EXPECT_EQ(common_.GetStringFromKey("ok", "OK"), "");  // host lacks the method
    // With no answer from the host the font name falls back to a fixed one, and the size gets no
    // adjustment.
    EXPECT_EQ(common_.GetSystemFont(), "Thonburi");
    EXPECT_EQ(common_.GetFontSize(20), 20.0f);

    // The arguments arrive as key, default text, language. Echoing the last two proves both were
    // passed on: "OK" with language "ko" comes back as "OK/ko". The "font_adjust" answer is added
    // to the scaled size, 20 + 2 = 22.
    host_->AnswerWith("getStringFromKey", [](const std::vector<std::string>& args) {
        if (args[0] == "font_adjust") {
            return std::string("2");
        }
        return args[0] == "font_name" ? std::string("NanumGothic") : args[1] + "/" + args[2];
    });
    options_->language = "ko";
    EXPECT_EQ(common_.GetStringFromKey("ok", "OK"), "OK/ko");
    EXPECT_EQ(common_.GetFont(), "NanumGothic");
    EXPECT_EQ(common_.GetFontSize(20), 22.0f);

    // GetLanguage asks the host and ignores the player's option: it gives "en" here although the
    // option says "ko".
    EXPECT_EQ(common_.GetLanguage(), "en");
    EXPECT_EQ(common_.GetISOCountry(), "US");
    host_->Answer("GetPreferredLanguage", "ko-KR");
    host_->Answer("GetISOCountry", "KR");
    EXPECT_EQ(common_.GetLanguage(), "ko-KR");
    EXPECT_EQ(common_.GetISOCountry(), "KR");
}

TEST_F(UtilitiesTest, TextOrFallbackNeverLeavesANoticeBlank) {
    EXPECT_EQ(common_.GetTextOrFallback("ok", "OK"), "OK");  // host lacks the method
    // An empty answer counts the same as a missing method; only a text with content replaces the
    // fallback.
    host_->Answer("getStringFromKey", "");
    EXPECT_EQ(common_.GetTextOrFallback("ok", "OK"), "OK");
    host_->Answer("getStringFromKey", "Fine");
    EXPECT_EQ(common_.GetTextOrFallback("ok", "OK"), "Fine");
}

TEST(FormatOne, FillsOnlyTheFirstConversionAndNeverReadsMissingArguments) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // "%%" becomes one percent sign and does not use up the argument, so "100%% %s" gives "100%
    // 7". Conversions such as %x and %n are copied as they stand, and the 7 goes to the %s after
    // them. Once it is used, a later %s stays in the text.
    for (Case c :
         {Case{"%s gems", "7 gems"}, Case{"stage %d", "stage 7"}, Case{"%i!", "7!"},
          Case{"%s and %s", "7 and %s"}, Case{"100%% %s", "100% 7"}, Case{"%x %n %s", "%x %n 7"},
          Case{"no conversion", "no conversion"}, Case{"trailing %", "trailing %"}, Case{"", ""}}) {
        EXPECT_EQ(QuillCommon::FormatOne(c.format, "7"), c.expected) << c.format;
    }
}

TEST_F(UtilitiesTest, LocalNotificationsHonourThePushOption) {
    options_->pushOff = true;
    common_.SetLocalPush(3600, "hot time", 90);
    EXPECT_TRUE(host_->Calls().empty());

    options_->pushOff = false;
    common_.SetLocalPush(3600, "hot time", 90);
    common_.DelLocalPush(90);
    // Setting a notification makes two host calls, a cancel for the id and then the show, so
    // setting id 90 again replaces the earlier one. The third call comes from DelLocalPush. The
    // assertion also guards the indices below.
    ASSERT_EQ(host_->Calls().size(), 3u);
    EXPECT_EQ(host_->Calls()[0].method, "cancelLocalNotification");
    EXPECT_EQ(host_->Calls()[0].args, (std::vector<std::string>{"90"}));
    EXPECT_EQ(host_->Calls()[1].method, "showLocalNotification");
    EXPECT_EQ(host_->Calls()[1].args, (std::vector<std::string>{"hot time", "3600", "90"}));
    EXPECT_EQ(host_->Calls()[2].method, "cancelLocalNotification");
}

TEST_F(UtilitiesTest, ShareLinksAndEvents) {
    EXPECT_EQ(common_.GetShareResult(), 0);
    // The host answers in text, and the helper turns "2" into the number; with no answer it gave
    // 0.
    host_->Answer("GetShareResult", "2");
    EXPECT_EQ(common_.GetShareResult(), 2);
    common_.ShareSNS("text", "shot.png");
    common_.OpenURL("https://example.org");
    common_.LogEvent("MaxStage", "12");
    common_.HideSystemLoadingUI();
    auto share = host_->CallsOf("ShareSNS");
    ASSERT_EQ(share.size(), 1u);
    EXPECT_EQ(share[0].args, (std::vector<std::string>{"text", "shot.png"}));
    EXPECT_EQ(host_->CallsOf("LogEvent")[0].args, (std::vector<std::string>{"MaxStage", "12"}));
    EXPECT_EQ(host_->CallsOf("hideLoading").size(), 1u);

    // The key with the language suffix is tried for "ko", and the plain key serves when that one
    // has no value.
    Settings::getInstance().Set("download_link", "https://store.example/en");
    EXPECT_EQ(common_.GetDownLink(), "https://store.example/en");
    options_->language = "ko";
    EXPECT_EQ(common_.GetDownLink(), "https://store.example/en");  // no Korean link set
    Settings::getInstance().Set("download_link_ko", "https://store.example/ko");
    EXPECT_EQ(common_.GetDownLink(), "https://store.example/ko");
}

// The first group of fields is the state before the call; the expect fields are the state after
// it, plus the returned gift flag.
struct LanguageCase {
    const char* name;
    std::string device, language, previous;
    bool giftGiven;
    std::string expectLanguage, expectPrevious;
    bool expectGift;
};

TEST(ChooseLanguage, DeviceLanguageAndThePlayersChoice) {
    // A device language that differs from the previous one decides the language; otherwise the
    // player's choice stays. So "ko-KR" with previous "ko-KR" keeps "en", while "ja-JP" after
    // "ko-KR" switches to "ja". The two Chinese variants keep their full code, and unsupported
    // ones such as "pt-BR" become "en".
    const LanguageCase cases[] = {
        {"first run Korean", "ko-KR", "", "", false, "ko", "ko-KR", false},
        {"same device keeps the choice", "ko-KR", "en", "ko-KR", false, "en", "ko-KR", false},
        {"new device language wins", "ja-JP", "en", "ko-KR", false, "ja", "ja-JP", false},
        {"Brazilian Portuguese", "pt-BR", "", "", false, "en", "pt-BR", false},
        {"first run Japanese gives the gift", "ja", "", "", false, "ja", "ja", true},
        {"gift only once", "ja", "", "", true, "ja", "ja", false},
        {"Turkish", "tr-TR", "", "", false, "tr", "tr-TR", false},
        {"simplified Chinese", "zh-CN", "", "", false, "zh-CN", "zh-CN", false},
        {"traditional Chinese", "zh-TW", "", "", false, "zh-TW", "zh-TW", false},
        {"other Chinese", "zh-HK", "", "", false, "en", "zh-HK", false},
    };
    for (const auto& c : cases) {
        // ChooseLanguage writes its results into these variables, so each const row is copied
        // first.
        std::string language = c.language, previous = c.previous;
        bool given = c.giftGiven;
        bool gift = QuillCommon::ChooseLanguage(c.device, language, previous, given);
        EXPECT_EQ(language, c.expectLanguage) << c.name;
        EXPECT_EQ(previous, c.expectPrevious) << c.name;
        EXPECT_EQ(gift, c.expectGift) << c.name;
        // The flag is set when the gift is granted and is never cleared by the call.
        EXPECT_EQ(given, c.giftGiven || c.expectGift) << c.name;
    }
}

TEST(PlayerOptions, FreshSaveDefaultsBeforeTheRecordIsInstalled) {
    auto host = std::make_unique<FakeHost>();
    host->Answer("GetPreferredLanguage", "ko-KR");
    // The host goes in before the options are asked, because the default language is derived from
    // its answer: "ko-KR" becomes "ko".
    SetCurrentHost(std::move(host));
    SetPlayerOptions(nullptr);
    EXPECT_TRUE(CurrentPlayerOptions().MusicOn());
    EXPECT_TRUE(CurrentPlayerOptions().EffectsOn());
    EXPECT_FALSE(CurrentPlayerOptions().NotificationsOff());
    EXPECT_EQ(CurrentPlayerOptions().LanguageInUse(), "ko");
    // This test has no fixture, so it removes the global host itself.
    SetCurrentHost(nullptr);
}

}  // namespace
