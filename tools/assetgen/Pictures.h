#pragma once
// The pictures the data tables name: item icons, ball skins, graph pictures (with their grey
// versions) and puzzle pictures. Ball skins are lone sprites named by resource path; the rest
// are gathered in sprite atlases and named by sprite name.

#include <functional>
#include <string>
#include <vector>

#include "Paint.h"

namespace AssetGen {

struct Picture {
    std::string name;  ///< resource path (lone sprites) or sprite name (atlas entries)
    std::function<Canvas()> make;
};

struct Atlas {
    std::string path;  ///< resource path of the atlas; its PNG sits at the same path
    std::vector<Picture> sprites;
};

/// "BVB/Sprites/Balls/<Skin>" for every ball skin.
std::vector<Picture> BallSkins();

/// "Common/Atlas/Items" (item icons), "BVB/Atlas/Graphs" (graph pictures and grey versions),
/// "PuzzleTextures/Puzzles" (puzzle pictures).
std::vector<Atlas> Atlases();

}  // namespace AssetGen
