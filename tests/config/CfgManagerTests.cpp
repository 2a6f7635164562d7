#include <gtest/gtest.h>

#include "CfgTestSupport.h"
#include "config/GameCfgs.h"

using namespace Game::Cfg;
using Engine::LogCapture;
using Engine::LogType;
using OFramework::Orrin;

namespace {

using CfgManagerTest = CfgTests::CfgTest;

TEST_F(CfgManagerTest, LoadsOnFirstUseAndCachesByShortName) {
    WriteTable("ItemCfg", R"({"_id": 3001, "_initCount": 5}, {"_id": 3002, "_unit": 1})");
    Start();

    auto first = Orrin::GetCfg<ItemCfg>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetEntryCount(), 2);
    EXPECT_EQ(first->GetEntryByKey(3001)->InitCount(), 5);
    EXPECT_EQ(first->ExcelSheetName, "ItemCfg");
    EXPECT_EQ(Orrin::GetCfg<ItemCfg>(), first);
    EXPECT_EQ(Orrin::CfgMgr()->CachedNames(), std::vector<std::string>{"ItemCfg"});

    Orrin::ClearAll();
    auto second = Orrin::GetCfg<ItemCfg>();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
}

}  // namespace
