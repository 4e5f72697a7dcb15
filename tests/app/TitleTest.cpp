/*
 * Plays the title scene up to the play scene: the short wait of a returning player, the story,
 * name and race screens of a new one, the replies to the name check, the popups and the back key.
 * The scene tests show the title, advance virtual time, tap what is on screen and then read the
 * node tree, the managers' data and the calls the host recorded. A tap on OK sends the name check
 * and only a reply moves the screen on, either the one that comes with a later tick or one that
 * the test hands to GetResultChkName before it.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"

namespace {

// OnRaceScreen and PopupOnTitle check Main::Current() first, as it is null once the play scene has
// taken over; they then answer no instead of crashing.
class TitleTest : public SceneTest {
protected:
    void ShowTitle() {
        Director()->RunWithScene(Main::createScene());
        ASSERT_NE(Main::Current(), nullptr);
    }
    // A new player from the title through the story to the name screen.
    void GoToNameScreen() {
        ShowTitle();
        Advance(2.5);
        ASSERT_NE(FindImage("story_bg1.png"), nullptr) << Dump();
        // Another 9.1 s, or 546 ticks, by which time the story has to be over and the OK button on
        // screen.
        Advance(1.0 + 8.0 + 0.1);
        ASSERT_NE(OkButton(), nullptr) << "the OK button follows the story: " << Dump();
        TapOn(OkButton());
        ASSERT_NE(Box(Main::kTagNameBox), nullptr) << Dump();
        ASSERT_NE(Box(Main::kTagSupportBox), nullptr);
    }
    std::string PlaySceneKind() const {
        // The play scene is recognised by the kind of its first child. Without a scene or a child
        // the answer is an empty string, which simply fails the comparison.
        return Root() && !Root()->Children().empty() ? Root()->Children().front()->Kind() : "";
    }
    bool OnNameScreen() const { return Box(Main::kTagNameBox) != nullptr; }
    bool OnRaceScreen() const {
        // The race screen hangs under the story background, not directly under the title, so both
        // have to exist before the tag is looked up.
        Main* title = Main::Current();
        return title && title->StoryBackground() &&
               title->StoryBackground()->GetChildByTag(Main::kTagCateScreen) != nullptr;
    }
    // The buttons carry the race number as their tag. Null is a regular answer, as for the race
    // that is chosen by default.
    engine::Node* RaceButton(int race) const { return Find("MenuItemImage", race); }
    engine::Node* PopupOnTitle() const {
        return Main::Current() ? Main::Current()->GetChildByTag(POPUP_TAG_POPUP) : nullptr;
    }
    static void Back() {
        // Press and release together make one full stroke, so no key stays down between two calls.
        engine::Director::getInstance()->KeyPressed(engine::KeyCode::Back);
        engine::Director::getInstance()->KeyReleased(engine::KeyCode::Back);
    }
};

TEST_F(TitleTest, AReturningPlayerSeesTheTitleForTwoAndAHalfSecondsThenPlays) {
    MakeReturningPlayer();
    // Cleared first, so that the true found at the end must have been set on the way into the play
    // scene.
    Stage()->StageBalOk = false;
    ShowTitle();
    EXPECT_NE(FindImage("title_text.png"), nullptr) << Dump();
    EXPECT_TRUE(Ports::Title().IsInstalled());
    // The top bar, whose heartbeat runs on the title as on the play scene.
    EXPECT_NE(Find("TopLayer", Main::kTagTopLayer), nullptr) << Dump();
    EXPECT_FALSE(GameHelper::getInstance()->bOfflineRewardCheck) << "time away credited once";

    // These 147 ticks and the 6 that follow lie on either side of the 150 ticks that make 2.5 s,
    // so both a wait that is too short and one that is too long fail.
    Advance(2.45);
    ASSERT_NE(Main::Current(), nullptr) << "still the title at 2.45 s";
    Advance(0.1);
    EXPECT_EQ(Main::Current(), nullptr) << Dump();
    EXPECT_EQ(PlaySceneKind(), "Game");
    EXPECT_TRUE(Ports::Play().IsInstalled());
    EXPECT_FALSE(Ports::Title().IsInstalled()) << "the title's port goes with it";
    EXPECT_TRUE(Stage()->StageBalOk);
    EXPECT_EQ(FindImage("story_bg1.png"), nullptr) << "no story for a returning player";
}

TEST_F(TitleTest, ABannedPlayerStaysOnTheTitleWithTheWarning) {
    MakeReturningPlayer();
    Player()->bB = true;
    ShowTitle();
    // Four times the usual wait, so a start that was merely delayed would show up too.
    Advance(10);
    ASSERT_NE(Main::Current(), nullptr);
    EXPECT_TRUE(Shows("warning!")) << Dump();
}

TEST_F(TitleTest, AManipulatedClockStopsAtTheMessageBox) {
    MakeReturningPlayer();
    ShowTitle();
    // Raised when the title is already up, so it has to be noticed at the end of the wait and not
    // while the scene is built.
    GameHelper::getInstance()->bClockAbuse = true;
    Advance(2.6);
    ASSERT_NE(Main::Current(), nullptr);
    ASSERT_EQ(engine::MessageBoxesShown().size(), 1u);
    EXPECT_EQ(engine::MessageBoxesShown()[0].text, "abusing_time!");
    EXPECT_EQ(engine::MessageBoxesShown()[0].title, "warning_title!");
    // The flag sits on the process-wide GameHelper and not in its record, so it is put back by
    // hand for the tests that follow.
    GameHelper::getInstance()->bClockAbuse = false;
}

TEST_F(TitleTest, ANewPlayerGoesThroughStoryNameAndRaceIntoThePlayScene) {
    GoToNameScreen();
    EXPECT_EQ(host_->CallsOf("LogEvent").back().args.at(0), "EnterName");
    // The story text scrolled away; the name screen's texts are shown.
    EXPECT_FALSE(Shows("intro!"));
    EXPECT_TRUE(Shows("name_desc!")) << Dump();
    EXPECT_TRUE(Shows("support_alert!"));

    // The 4 and the exclamation mark each become one space, so the cleaned name keeps its six
    // characters.
    TypeInto(Main::kTagNameBox, "Al4ba!");
    EXPECT_EQ(Player()->strUserName, "Al ba ");
    TypeInto(Main::kTagNameBox, "Alba");
    TapOn(OkButton());
    // The reply comes back with a later tick, as every server reply does.
    EXPECT_TRUE(OnNameScreen());
    Advance(kTick);
    ASSERT_TRUE(OnRaceScreen()) << Dump();
    EXPECT_TRUE(Player()->nNameDone);
    EXPECT_NE(StoredRecord("H_D").find("\"nNameDone\":true"), std::string::npos)
        << "the accepted name is saved at once";

    // Human is chosen by default; elf and demon are buttons.
    EXPECT_EQ(RaceButton(RACE_HUMAN), nullptr);
    // Each choice also sets the enemy, in a ring: elf fights demon, demon fights human, human
    // fights elf. The taps visit all three and so show that a race once left, the human, gets its
    // button back.
    TapOn(RaceButton(RACE_ELF));
    EXPECT_EQ(Player()->nChrType, RACE_ELF);
    EXPECT_EQ(Stage()->nNowEnemyRace, RACE_DEMON);
    EXPECT_TRUE(Shows("elf_desc!")) << Dump();
    TapOn(RaceButton(RACE_DEMON));
    EXPECT_EQ(Player()->nChrType, RACE_DEMON);
    EXPECT_EQ(Stage()->nNowEnemyRace, RACE_HUMAN);
    TapOn(RaceButton(RACE_HUMAN));
    EXPECT_EQ(Stage()->nNowEnemyRace, RACE_ELF);
    // Ends on the elf, not on the default human, so the nChrType of 2 found in the saved record
    // proves that the choice was stored.
    TapOn(RaceButton(RACE_ELF));

    TapOn(OkButton());
    EXPECT_TRUE(Player()->nCateDone);
    EXPECT_TRUE(Player()->bBR1);
    EXPECT_EQ(host_->CallsOf("LogEvent").back().args.at(0), "StartFirstGame");
    Advance(kTick);
    EXPECT_EQ(Main::Current(), nullptr) << Dump();
    EXPECT_EQ(PlaySceneKind(), "Game");
    const std::string saved = StoredRecord("H_D");
    EXPECT_NE(saved.find("\"nCateDone\":true"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"nChrType\":2"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"strUserName\":\"Alba\""), std::string::npos) << saved;
}

TEST_F(TitleTest, AnInterruptedStartResumesAtTheRaceSelection) {
    // Only the name is done: the state a player leaves behind by quitting between the accepted
    // name and the choice of a race.
    Player()->nNameDone = true;
    ShowTitle();
    Advance(2.55);
    EXPECT_TRUE(OnRaceScreen()) << Dump();
    EXPECT_FALSE(Shows("intro!"));
}

// One name-check reply of each kind, answered to a player named "Alba".
struct ReplyCase {
    const char* what;
    // The first word answers for the name, ok or no. What follows the bar answers for the
    // supporter: not when none was given, no when unknown, max when at the limit, or the
    // supporter's id.
    std::string body;
    // Typed into the support box; when empty, the box is left untouched.
    std::string supporter;
    bool accepted;
    std::string notice;  // the popup's text, or empty
    int gems;            // gems added
    bool gift;           // the supporter's gift logged
};

// Adds the reply as a parameter to the title fixture, so each case runs with its own SetUp and a
// balance that no other case has changed.
class NameCheckReply : public TitleTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(NameCheckReply, IsReadFieldByField) {
    const ReplyCase& c = GetParam();
    GoToNameScreen();
    Player()->bIdFix = false;
    // The same id as in the case where the supporter is the player, which is how that reply comes
    // to earn nothing.
    Player()->strTempUserId = "KIV4517672256007";
    TypeInto(Main::kTagNameBox, "Alba");
    if (!c.supporter.empty()) {
        TypeInto(Main::kTagSupportBox, c.supporter);
    }
    // The gift is measured as a difference, so the case table does not depend on the gems a fresh
    // save starts with.
    const double gemsBefore = Stats()->nGem;
    TapOn(OkButton());
    // Called before any tick, so this body is the first reply to the check and decides the
    // outcome.
    Main::Current()->GetResultChkName(c.body);
    Advance(kTick);  // the stand-in reply of the check sent arrives now and is ignored

    EXPECT_EQ(Player()->nNameDone, c.accepted) << c.what;
    EXPECT_EQ(OnRaceScreen(), c.accepted) << c.what << Dump();
    EXPECT_EQ(OnNameScreen(), !c.accepted) << c.what;
    EXPECT_EQ(Stats()->nGem - gemsBefore, c.gems) << c.what;
    if (c.notice.empty()) {
        EXPECT_EQ(PopupOnTitle(), nullptr) << c.what << Dump();
    } else {
        EXPECT_TRUE(Shows(c.notice)) << c.what << Dump();
    }
    // Looks through all logged events, because others such as EnterName are logged on the way
    // here.
    bool logged = false;
    for (const auto& call : host_->CallsOf("LogEvent")) {
        logged = logged || call.args.at(0) == "SuccessSupportName";
    }
    EXPECT_EQ(logged, c.gift) << c.what;
}

// An empty reply and an error page both let the name through without gems, so a failing server
// does not stop a new player. The error page contains a bar of its own: splitting at the bar is
// not enough to recognise a proper reply. Ten gems come with a supporter who is found or at the
// maximum, but the gift is logged only for one who is found.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, NameCheckReply,
    ::testing::Values(
        ReplyCase{"no game server: an empty reply", "", "", true, "", 0, false},
        ReplyCase{"no server, a supporter was entered", "", "Bran", true, "", 0, false},
        ReplyCase{"free name, no supporter", "ok|not", "", true, "", 0, false},
        ReplyCase{"free name with a line end", "ok|not\n", "", true, "", 0, false},
        ReplyCase{"taken name", "no", "", false, "name_exit!", 0, false},
        ReplyCase{"taken name, supporter given", "no|KIV40001", "Bran", false, "name_exit!", 0,
                  false},
        ReplyCase{"supporter not found", "ok|no", "Bran", false, "support_not!", 0, false},
        ReplyCase{"supporter at the maximum", "ok|max", "Bran", true, "support_max!", 10, false},
        ReplyCase{"supporter found", "ok|KIV4112345", "Bran", true, "support_done!", 10, true},
        ReplyCase{"the supporter is the player", "ok|KIV4517672256007", "Bran", true, "", 0, false},
        ReplyCase{"supporter named as the player", "ok|KIV4112345", "Alba", true, "", 0, false},
        ReplyCase{"an error page", "<html><body>502 Bad Gateway | nginx</body></html>", "Bran",
                  true, "", 0, false}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) {
        // Test names may hold only letters, digits and underscores, so the rest is dropped: "taken
        // name" becomes takenname. The descriptions must still differ after that, since names have
        // to be unique.
        std::string name;
        for (const char* c = info.param.what; *c; ++c) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can have.
            if (std::isalnum(static_cast<unsigned char>(*c))) {
                name += *c;
            }
        }
        return name;
    });

TEST_F(TitleTest, ARefusedNameCanBeCheckedAgainAndARepeatedReplyPaysOnce) {
    GoToNameScreen();
    TypeInto(Main::kTagNameBox, "Alba");
    TypeInto(Main::kTagSupportBox, "Bran");
    TapOn(OkButton());
    Main::Current()->GetResultChkName("no");
    ASSERT_TRUE(Shows("name_exit!"));
    GameHelper::getInstance()->ClosePopup();
    Advance(kTick);

    TypeInto(Main::kTagNameBox, "Albane");
    const double gems = Stats()->nGem;
    TapOn(OkButton());
    TapOn(OkButton());  // a second press while the check is out sends nothing more
    // The same paying reply arrives twice. The first one answers the open check and moves to the
    // race screen; the second finds no check to answer, so the balance grows by 10 and not by 20.
    Main::Current()->GetResultChkName("ok|KIV4112345");
    Main::Current()->GetResultChkName("ok|KIV4112345");
    EXPECT_EQ(Stats()->nGem - gems, 10);
    EXPECT_TRUE(OnRaceScreen());
}

TEST_F(TitleTest, BlankAndOverlongNamesAreRefusedBeforeTheCheck) {
    GoToNameScreen();
    struct Case {
        std::string typed;
        std::string notice;
    };
    // Digits turn into spaces, so "1" and "12 3" are as blank as the empty text. The last case has
    // twenty letters, one more than the longest name accepted below.
    for (const Case& c : {Case{"", "noname!"}, Case{"1", "noname!"}, Case{"12 3", "noname!"},
                          Case{"abcdefghijklmnopqrst", "name_over!"}}) {
        TypeInto(Main::kTagNameBox, c.typed);
        audio_->Clear();
        TapOn(OkButton());
        EXPECT_TRUE(Shows(c.notice)) << "\"" << c.typed << "\" " << Dump();
        // Closed in every round, since three cases share one notice and a popup left open would
        // satisfy the next check.
        GameHelper::getInstance()->ClosePopup();
        // A check that had been sent would be answered within this tick and lead to the race
        // screen, so staying on the name screen shows that none went out.
        Advance(kTick);
        EXPECT_TRUE(OnNameScreen());
        EXPECT_FALSE(Player()->nNameDone);
    }
    // Nineteen letters pass.
    TypeInto(Main::kTagNameBox, "abcdefghijklmnopqrs");
    TapOn(OkButton());
    Advance(kTick);
    EXPECT_TRUE(OnRaceScreen());
}

TEST_F(TitleTest, OkWithTheKeyboardStillOpenTakesTheTypedName) {
    GoToNameScreen();
    engine::EditBox* box = Box(Main::kTagNameBox);
    // TypeInto would not do here, as it ends the editing; this test needs the box still open when
    // OK is tapped.
    TapOn(box);
    box->InsertText("Cyra");
    ASSERT_TRUE(box->IsEditing());
    TapOn(OkButton());
    Advance(kTick);
    EXPECT_EQ(Player()->strUserName, "Cyra");
    EXPECT_TRUE(OnRaceScreen());
}

TEST_F(TitleTest, TheBackKeyOpensTheQuitConfirmationAndClosesWhatIsShown) {
    MakeReturningPlayer();
    // Set in memory after the save, which is enough for the title to show its warning. It also
    // keeps the title pointer below valid, because no play scene replaces the title.
    Player()->bB = true;  // the title stays up
    ShowTitle();
    Main* title = Main::Current();
    // The warning popup is shown: back closes it.
    ASSERT_NE(PopupOnTitle(), nullptr);
    Back();
    EXPECT_EQ(PopupOnTitle(), nullptr);
    // Nothing shown: the quit confirmation, which pauses the game.
    Back();
    EXPECT_NE(title->GetChildByTag(POPUP_TAG_QUIT), nullptr) << Dump();
    EXPECT_TRUE(Director()->IsPaused());
    // Back again: closed, the game runs on.
    Back();
    EXPECT_EQ(title->GetChildByTag(POPUP_TAG_QUIT), nullptr);
    EXPECT_FALSE(Director()->IsPaused());
    // Closing the confirmation with the back key must not count as agreeing to quit.
    EXPECT_TRUE(host_->CallsOf("GoFinishClose").empty());
}

TEST_F(TitleTest, EveryFifteenthStartClearsTheSpriteSheets) {
    // 30 is a multiple of 15 and clears the frames; 31 leaves a remainder of 1 and keeps them.
    for (const auto& [count, cleared] : {std::pair{31, false}, std::pair{30, true}}) {
        // Added anew in each round, so a missing frame can only mean that this start removed it.
        engine::SpriteFrameCache::AddFrame("Field.plist", "enemy.png", {10, 10});
        Player()->nGameCount = count;
        ShowTitle();
        EXPECT_EQ(engine::SpriteFrameCache::Find("enemy.png") == nullptr, cleared) << count;
        // Ends the shown title so that the next round begins with an empty Director, as a new
        // launch would.
        Director()->End();
        Director()->Reset();
    }
}

TEST(TypedName, DigitsAndPunctuationBecomeSpaces) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Each replaced character gives exactly one space, so "2025" becomes four. The escaped bytes
    // are three UTF-8 characters of three bytes each and must come through unchanged: bytes
    // outside ASCII are not punctuation.
    for (const Case& c :
         {Case{"ab1!c", "ab  c"}, Case{"Alba", "Alba"}, Case{"a.b-c_d", "a b c d"},
          Case{"2025", "    "},
          Case{"\xEA\xB9\x80\xEC\xB2\xA0\xEC\x88\x98", "\xEA\xB9\x80\xEC\xB2\xA0\xEC\x88\x98"},
          Case{"", ""}}) {
        EXPECT_EQ(Main::CleanTypedName(c.typed), c.stored) << c.typed;
    }
}

}  // namespace
