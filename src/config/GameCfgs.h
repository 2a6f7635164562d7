#pragma once
/// Every table of the game (namespace Game::Cfg), fetched with Orrin::GetCfg<Table>().

#include "config/Tables/BallSkinCfg.h"
#include "config/Tables/CashLevelCfg.h"
#include "config/Tables/GameLevelCfg.h"
#include "config/Tables/GlobalCfg.h"
#include "config/Tables/ItemCfg.h"
#include "config/Tables/LocalCfg.h"
#include "config/Tables/LuckyLevelCfg.h"
#include "config/Tables/PuzzleCfg.h"
#include "config/Tables/SlotsCfg.h"
#include "config/Tables/TaskCfg.h"
#include "config/Tables/TreasureCfg.h"
