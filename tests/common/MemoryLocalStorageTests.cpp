/*
 * Checks the in-memory storage by writing one value of each kind, reading them back, and then
 * clearing it, after which reads give defaults again.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/MemoryLocalStorage.h"

using Tessik::Common::MemoryLocalStorage;

namespace {

struct Sample {
    std::string name;
    int count = 0;
};
// The keys must match those in from_json, where at() throws if one is absent.
void to_json(nlohmann::json& j, const Sample& s) {
    j = {{"name", s.name}, {"count", s.count}};
}
void from_json(const nlohmann::json& j, Sample& s) {
    j.at("name").get_to(s.name);
    j.at("count").get_to(s.count);
}

TEST(MemoryLocalStorageTest, EveryKindOfValueRoundTripsAndMissingKeysReadTheirDefault) {
    MemoryLocalStorage storage;
    storage.SetInt("i", -7).Result();
    // The smallest 64-bit value would not survive being narrowed to an int.
    storage.SetLong("l", std::numeric_limits<std::int64_t>::min()).Result();
    storage.SetFloat("f", 0.1f).Result();
    storage.SetString("s", "text").Result();
    storage.Set("o", Sample{"a", 3}).Result();

    EXPECT_EQ(storage.GetInt("i").Result(), -7);
    EXPECT_EQ(storage.GetLong("l").Result(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(storage.GetFloat("f").Result(), 0.1f);
    EXPECT_EQ(storage.GetString("s").Result(), "text");
    auto sample = storage.Get<Sample>("o").Result();
    // Stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->name, "a");
    EXPECT_EQ(sample->count, 3);

    EXPECT_EQ(storage.GetInt("missing", 5).Result(), 5);
    EXPECT_EQ(storage.GetString("missing", "x").Result(), "x");
    EXPECT_FALSE(storage.Get<Sample>("missing").Result().has_value());

    storage.Clear();
    // The key held -7 before, so 0 shows that it is now treated as missing.
    EXPECT_EQ(storage.GetInt("i").Result(), 0);
    EXPECT_TRUE(storage.strings().empty());
}

}  // namespace
