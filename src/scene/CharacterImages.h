#pragma once

// Character pictures: the cells of the three race sheets ("UnitOn_human.png" ...), cut out as
// portraits, with or without the grade text, and the enemy art. The play scene's deck, its top
// area and the battle modes all draw characters with these, so they stand on their own rather
// than on the play scene.

#include <string>

#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

// One cell of a race's character sheet: 121 x 70 pixels, four a row.
struct RaceItem {
    int race = 0;
    int id = 0;
    engine::Rect cell;  // from the sheet's top left
};

namespace CharacterImages {

// The cell of image id 0..10 of race 1..3; nullptr for anything else.
const RaceItem* GetRaceItem(int race, int id);
// The cell at scale 0.57 (a null item draws the human sheet's first cell).
engine::Ref<engine::Node> MakeChrImageSmall(const RaceItem* item);
// The cell at full size with the grade text in its top left corner.
engine::Ref<engine::Node> MakeChrImage(const RaceItem* item, int grade, int step);
std::string MakeGrade(int grade, int step);
// "demon-4.png" and the like.
engine::Ref<engine::Sprite> GetEnemyImg(int race, int id);

}  // namespace CharacterImages
