#include <gtest/gtest.h>

#include <string>

#include "common/LocalStorage.h"

using namespace Tessik::Common;

namespace {

struct Sample {
    int a = 0;
};
void to_json(nlohmann::json& j, const Sample& s) {
    j = nlohmann::json{{"a", s.a}};
}
void from_json(const nlohmann::json& j, Sample& s) {
    j.at("a").get_to(s.a);
}

TEST(EmptyLocalStorageTest, StoresNothingAndIgnoresDefaults) {
    auto& s = *EmptyLocalStorage::Instance();
    s.SetInt("k", 5).Result();
    s.SetLong("k", 5).Result();
    s.SetFloat("k", 5).Result();
    s.SetString("k", "v").Result();
    s.Set("k", Sample{3}).Result();
    s.Save().Result();
    EXPECT_EQ(s.GetInt("k", 9).Result(), 0);
    EXPECT_EQ(s.GetLong("k", 9).Result(), 0);
    EXPECT_EQ(s.GetFloat("k", 9).Result(), 0.0f);
    EXPECT_EQ(s.GetString("k", "x").Result(), "");
    EXPECT_EQ(s.Get<Sample>("k").Result(), std::nullopt);
}

TEST(JsonNestingTest, CountsBracketsOutsideStrings) {
    EXPECT_EQ(detail::JsonNestingDepth("{}", 10), 1);
    EXPECT_EQ(detail::JsonNestingDepth(R"({"a":[[1],{"b":[]}]})", 10), 4);
    EXPECT_EQ(detail::JsonNestingDepth(R"({"a":"[[[[\"[["})", 10), 1);
    EXPECT_EQ(detail::JsonNestingDepth(std::string(100, '['), 10), 11);  // stops past the limit
}

}  // namespace
