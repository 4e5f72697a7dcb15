/*
 * Cuts character portraits out of the race sheets and makes enemy sprites by name. A table of
 * cells, built once, gives each race and image id its rectangle; GetRaceItem looks a cell up, and
 * CutCell shows it through a clipping window over the whole sheet. The two portrait makers start
 * from CutCell and add a scale or a grade text. Grade texts and enemy image names come from
 * RuleText.
 */
#include "scene/CharacterImages.h"

#include <vector>

#include "common/Enums.h"
#include "common/QuillCommon.h"
#include "engine/ClippingNode.h"
#include "engine/Label.h"
#include "logic/RuleText.h"

namespace {

constexpr float kCellWidth = 121;
constexpr float kCellHeight = 70;
constexpr int kCellsPerRow = 4;
constexpr int kLastImageId = 10;

// Any race other than human or elf gets the demon sheet.
const char* RaceSheet(int race) {
    return race == RACE_HUMAN ? "UnitOn_human.png"
           : race == RACE_ELF ? "UnitOn_elf.png"
                              : "UnitOn_demon.png";
}

// Filled on the first call and never changed afterwards, so the pointers GetRaceItem hands out
// stay valid. It holds 3 races of 11 ids, 33 cells.
const std::vector<RaceItem>& RaceItems() {
    static const std::vector<RaceItem> items = [] {
        std::vector<RaceItem> all;
        for (int race = RACE_HUMAN; race <= RACE_DEMON; ++race) {
            for (int id = 0; id <= kLastImageId; ++id) {
                RaceItem item;
                item.race = race;
                item.id = id;
                // Ids run left to right, then down. Id 6 is in column 6 % 4 = 2 and row 6 / 4 = 1,
                // so its cell starts at (242, 70).
                item.cell = {kCellWidth * static_cast<float>(id % kCellsPerRow),
                             kCellHeight * static_cast<float>(id / kCellsPerRow), kCellWidth,
                             kCellHeight};
                all.push_back(item);
            }
        }
        return all;
    }();
    return items;
}

// The cell cut out of its sheet: a clipping rectangle of the cell's size over the whole sheet,
// shifted so that the cell lies in the rectangle.
engine::Ref<engine::Node> CutCell(const RaceItem* item) {
    engine::Ref<engine::Node> window = engine::Node::Create();
    window->SetContentSize({kCellWidth, kCellHeight});
    engine::Ref<engine::ClippingNode> clip = engine::ClippingNode::Create(window);
    clip->SetContentSize({kCellWidth, kCellHeight});
    // Centred, so a caller's SetPosition places the middle of the portrait.
    clip->SetAnchorPoint({0.5f, 0.5f});
    engine::Ref<engine::Sprite> sheet =
        QuillCommon::GetSprite(RaceSheet(item != nullptr ? item->race : RACE_HUMAN));
    // The sheet's top left at the cell's offset above and left of the window.
    sheet->SetAnchorPoint({0, 1});
    const engine::Rect cell = item != nullptr ? item->cell : engine::Rect{0, 0, 0, 0};
    // Cell offsets count down from the sheet's top while node positions count up. For id 6 the
    // sheet's top left goes to (-242, 140), which brings the cell's top to 140 - 70 = 70, the
    // window's upper edge, and its left side to 0. A null item gives (0, 70), the first cell.
    sheet->SetPosition(-cell.origin.x, kCellHeight + cell.origin.y);
    clip->AddChild(sheet);
    return clip;
}

}  // namespace

namespace CharacterImages {

// Returns null for an unknown pair, which both portrait makers accept.
const RaceItem* GetRaceItem(int race, int id) {
    for (const RaceItem& item : RaceItems()) {
        if (item.race == race && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

engine::Ref<engine::Node> MakeChrImageSmall(const RaceItem* item) {
    engine::Ref<engine::Node> image = CutCell(item);
    image->SetScale(0.57f);
    return image;
}

engine::Ref<engine::Node> MakeChrImage(const RaceItem* item, int grade, int step) {
    engine::Ref<engine::Node> image = CutCell(item);
    QuillCommon* common = QuillCommon::getInstance();
    engine::Ref<engine::Label> gradeText = engine::Label::Create(
        MakeGrade(grade, step), common->GetFontForNumber(), common->GetFontSize(19));
    gradeText->SetTextColor({200, 0, 0});  // 4.5:1 and more against its white outline
    gradeText->EnableOutline(engine::kWhite, 2);
    gradeText->SetAnchorPoint({0, 1});
    gradeText->SetPosition(2, kCellHeight - 2);
    // Held to 70 of the cell's 121 points, so a long grade leaves the right of the portrait free.
    QuillCommon::AutoChangeSizeForLabel(gradeText.get(), 70);
    // Above the sheet, which CutCell added at the default order.
    image->AddChild(gradeText, 1);
    return image;
}

std::string MakeGrade(int grade, int step) {
    return RuleText::Grade(grade, step);
}

engine::Ref<engine::Sprite> GetEnemyImg(int race, int id) {
    return QuillCommon::GetSprite(RuleText::EnemyImageName(race, id));
}

}  // namespace CharacterImages
