#pragma once
/// `bvb preview --level N --out FILE.png`: the level's layout as the player first sees it, for
/// the level table's docs. The level is built from a fresh data folder and drawn once it stands
/// still, before any volley.

#include <string>
#include <vector>

namespace Game::BVB::Sim {

/// The command; options: --level N (required), --out FILE.png (required), --seed S (the random
/// layouts of the levels past the table), --width W, --height H, --assets DIR. Exit status 0,
/// 1 when the picture cannot be made, 2 for a bad command line.
int RunPreviewCommand(const std::vector<std::string>& args);

}  // namespace Game::BVB::Sim
