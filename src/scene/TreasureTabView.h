#pragma once

#include <map>

#include "engine/Node.h"
#include "logic/ScreenPorts.h"
#include "scene/ScrollLayer.h"

class Game;
class TreasureItem;

// The treasure tab of the main deck: the owned treasures in the order obtained, each with its
// level, effect, description and level-up button, under a bar with the pick and dictionary
// buttons and the count; the pick popup and the dictionary on the play layer. The rules are
// TreasureManager's; this tab shows their state and sends every button to them.
//
// Contract:
// - Creation: `TreasureTabView::create(game)` on the deck's content panel (394 x 240). It is the
//   TreasureTab port while it is on screen (the tab is selected), which is what "the list is
//   shown" means to the rules.
// - Rows: one per owned treasure, tagged id + 1000, in a 394 x 230 scroll list. An owned entry
//   whose id has no definition (a damaged save) and a second entry of the same id get no row.
class TreasureTabView : public PortNode<engine::Node, TreasureTab, Ports::Treasures> {
public:
    static constexpr int kRowTagBase = 1000;
    static constexpr float kRowHeight = 60;
    static constexpr float kBarHeight = 60;

    static engine::Ref<TreasureTabView> create(Game& game);
    explicit TreasureTabView(Game& game);
    const char* Kind() const override { return "TreasureTab"; }

    // ---- the port ----
    void RedrawList() override;
    void RedrawRow(int treasureId) override;
    void ShowPickPopup(int price) override;
    void RemovePickPopup() override;
    void ShowDictionary() override;
    void RemoveDictionary() override;

    // The effect line of a row: the type key decides the label and the unit.
    static std::string EffectText(const TreasureItem& item);

private:
    engine::Ref<engine::Node> MakeTreasureBlock(const TreasureItem& item);
    engine::Ref<engine::Node> MakeListBar(int owned, int defined);

    Game& game_;
    engine::Ref<ScrollLayer> list_;
    engine::Ref<engine::Node> container_;
    float contentHeight_ = 0;
    // Each drawn row by treasure id, with its place in the list.
    std::map<int, std::pair<engine::Ref<engine::Node>, int>> rows_;
};
