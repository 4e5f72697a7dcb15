#pragma once

// The game's enumerations. Their values are stored as plain integers in the saved records, so
// the numbers must never change. The underlying type is fixed so that any stored integer, even
// one outside the listed values, converts to the enumeration with defined behaviour.

enum RACE_TYPE : int {
    RACE_HUMAN = 1,
    RACE_ELF = 2,
    RACE_DEMON = 3,
};

enum CHR_GRADE : int {
    GRADE_F = 1,
    GRADE_E = 2,
    GRADE_D = 3,
    GRADE_C = 4,
    GRADE_B = 5,
    GRADE_A = 6,
    GRADE_S = 7,
};

enum MONEY_TYPE : int {
    MONEY_SILVER = 1,
    MONEY_GOLD = 2,
    MONEY_GEM = 3,
};

enum GIFT_TYPE : int {
    GIFT_AD = 1,        // away list: stage progress won while away
    GIFT_NOT_GAME = 2,  // away list: offline income
    GIFT_GIFT = 3,      // gift list: gifts, mail, event rewards
};

enum QUEST_TYPE : int {
    QUEST_TOUCH = 1,
    QUEST_LEVEL = 2,
    QUEST_STAGE = 3,
};

enum MAIN_BTN_TYPE : int {
    BTN_INFO = 1,
    BTN_FRIEND = 2,
    BTN_BATTLE = 3,
    BTN_TREASURE = 4,
    BTN_SHOP = 5,
};

// Language codes: "ko", "en" (also every code not listed), "ja", "zh-CN", "zh-TW", "tr".
enum LAN_TYPE : int {
    LAN_KO = 1,
    LAN_EN = 2,
    LAN_JA = 3,
    LAN_ZH_CN = 4,
    LAN_ZH_TW = 5,
    LAN_TR = 6,
};

// Screen geometry shared by every scene. The design area is what the scenes lay out in; its
// height is also the reference of the font scaling. The art is drawn at twice that size.
struct GAME_SIZE {
    float width;
    float height;
};
inline constexpr GAME_SIZE DESIGN_SIZE{394.0f, 700.0f};
inline constexpr GAME_SIZE ART_SIZE{788.0f, 1400.0f};

// The system font family of labels that have no font file of their own.
inline constexpr const char* SYSTEM_FONT_NAME = "Thonburi";
