// Character images: the cells of the race sheets, the grade text, the enemy art and stat boxes.

#include <string>

#include "engine/ClippingNode.h"
#include "logic/RuleText.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"

using namespace game_scene;

namespace {

constexpr float kCellWidth = 121;
constexpr float kCellHeight = 70;
constexpr int kCellsPerRow = 4;
constexpr int kLastImageId = 10;

const char* RaceSheet(int race) {
    return race == RACE_HUMAN ? "UnitOn_human.png"
           : race == RACE_ELF ? "UnitOn_elf.png"
                              : "UnitOn_demon.png";
}

// The cell cut out of its sheet: a clipping rectangle of the cell's size over the whole sheet,
// shifted so that the cell lies in the rectangle.
engine::Ref<engine::Node> CutCell(const RaceItem* item) {
    engine::Ref<engine::Node> window = engine::Node::Create();
    window->SetContentSize({kCellWidth, kCellHeight});
    engine::Ref<engine::ClippingNode> clip = engine::ClippingNode::Create(window);
    clip->SetContentSize({kCellWidth, kCellHeight});
    clip->SetAnchorPoint({0.5f, 0.5f});
    engine::Ref<engine::Sprite> sheet =
        QuillCommon::GetSprite(RaceSheet(item != nullptr ? item->race : RACE_HUMAN));
    // The sheet's top left at the cell's offset above and left of the window.
    sheet->SetAnchorPoint({0, 1});
    const engine::Rect cell = item != nullptr ? item->cell : engine::Rect{0, 0, 0, 0};
    sheet->SetPosition(-cell.origin.x, kCellHeight + cell.origin.y);
    clip->AddChild(sheet);
    return clip;
}

}  // namespace

void Game::MakeInitRace() {
    raceItems_.clear();
    for (int race = RACE_HUMAN; race <= RACE_DEMON; ++race) {
        for (int id = 0; id <= kLastImageId; ++id) {
            RaceItem item;
            item.race = race;
            item.id = id;
            item.cell = {kCellWidth * static_cast<float>(id % kCellsPerRow),
                         kCellHeight * static_cast<float>(id / kCellsPerRow), kCellWidth,
                         kCellHeight};
            raceItems_.push_back(item);
        }
    }
}

const RaceItem* Game::GetRaceItem(int race, int id) const {
    for (const RaceItem& item : raceItems_) {
        if (item.race == race && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

engine::Ref<engine::Node> Game::MakeChrImageSmall(const RaceItem* item) {
    engine::Ref<engine::Node> image = CutCell(item);
    image->SetScale(0.57f);
    return image;
}

engine::Ref<engine::Node> Game::MakeChrImage(const RaceItem* item, int grade, int step) {
    engine::Ref<engine::Node> image = CutCell(item);
    engine::Ref<engine::Label> gradeText = NumberLabel(MakeGrade(grade, step), 19);
    gradeText->SetTextColor({255, 0, 0});
    gradeText->EnableOutline(engine::kWhite, 2);
    gradeText->SetAnchorPoint({0, 1});
    gradeText->SetPosition(2, kCellHeight - 2);
    QuillCommon::AutoChangeSizeForLabel(gradeText.get(), 70);
    image->AddChild(gradeText, 1);
    return image;
}

std::string Game::MakeGrade(int grade, int step) {
    return RuleText::Grade(grade, step);
}

engine::Ref<engine::Sprite> Game::GetEnemyImg(int race, int id) {
    return QuillCommon::GetSprite(RuleText::EnemyImageName(race, id));
}

engine::Ref<engine::Node> Game::MakeStatBox(const std::string& title, int level, double attack,
                                            engine::Color3 colour) {
    engine::Ref<engine::Sprite> box = QuillCommon::GetSprite("mystat_uibox.png");
    const engine::Size size = box->ContentSize();
    const float w = size.width > 0 ? size.width : 150;
    const float h = size.height > 0 ? size.height : 60;

    engine::Ref<engine::Label> heading = TextLabel(title, 16);
    heading->SetTextColor(colour);
    heading->SetPosition(w / 2, h - 12);
    box->AddChild(heading);

    engine::Ref<engine::Label> lv = TextLabel("LV " + std::to_string(level), 12);
    lv->SetAnchorPoint({0, 0.5f});
    lv->SetPosition(8, h / 2);
    box->AddChild(lv);

    engine::Ref<engine::Label> attackTitle = TextLabel(Text("attack", "Attack"), 11);
    attackTitle->SetAnchorPoint({0, 0.5f});
    attackTitle->SetPosition(8, 12);
    box->AddChild(attackTitle);
    engine::Ref<engine::Label> attackValue = NumberLabel(Notation(attack), 11);
    attackValue->SetAnchorPoint({1, 0.5f});
    attackValue->SetPosition(w - 8, 12);
    box->AddChild(attackValue);
    return box;
}
