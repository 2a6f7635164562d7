/*
 * Answers tuning values by string key from a shared table, and refuses that table at load when a
 * value that shapes a level is out of range. An accessor hands its key to a typed helper, which
 * calls Row(); Row() gets the table from Instance(), finds the row and logs a missing key. The
 * helper then copies one column out, or answers zero or an empty list. Table, generation and
 * reported keys live in one static cache that Instance() refreshes before each lookup.
 */
#include "config/Tables/GlobalCfg.h"

#include <cstdint>
#include <unordered_set>

#include "framework/PDebug.h"
#include "platform/TextFormat.h"

namespace Game::Cfg {

// A column left out of a row keeps its member default, so a row that fills only _floatValue
// answers 0 from IntValue(). Each accessor therefore has to read the column its row fills.
void GlobalCfgEntry::DescribeFields(OFramework::Cfg::RowSchemaBuilder<GlobalCfgEntry>& f) {
    f.Field("_id", &GlobalCfgEntry::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_intValue", &GlobalCfgEntry::_intValue)
        .Field("_intArrayValue", &GlobalCfgEntry::_intArrayValue)
        .Field("_stringValue", &GlobalCfgEntry::_stringValue)
        .Field("_stringArrayValue", &GlobalCfgEntry::_stringArrayValue)
        .Field("_floatValue", &GlobalCfgEntry::_floatValue)
        .Field("_floatArrayValue", &GlobalCfgEntry::_floatArrayValue);
}

namespace {

using OFramework::Cfg::CfgManager;

// Holding the table weakly lets it be freed once nobody else owns it; Instance() then finds the
// pointer expired and fetches again.
struct InstanceCache {
    std::weak_ptr<const GlobalCfg> table;
    std::uint64_t generation = 0;
    /// Keys already reported missing from `table`.
    std::unordered_set<std::string, OFramework::Cfg::detail::KeyHash, std::equal_to<>> reported;
};

InstanceCache& Cache() {
    static InstanceCache cache;
    return cache;
}

/// The row of `key`, with `hold` keeping its table alive; null (reported once) when missing.
const GlobalCfgEntry* Row(std::string_view key, std::shared_ptr<const GlobalCfg>& hold) {
    // This comes before any use of `reported`, because Instance() empties that set when it fetches
    // a table.
    hold = GlobalCfg::Instance();
    if (!hold) return nullptr;  // the manager has reported the table
    const GlobalCfgEntry* row = hold->FindEntry(key);
    if (!row) {
        auto& reported = Cache().reported;
        // The transparent hash and comparison let find() take the string_view as it is; a
        // std::string is built only for the first report of a key.
        if (reported.find(key) == reported.end()) {
            reported.emplace(key);
            OFramework::PDebug::LogError("GlobalCfg has no row \"{0}\"; answering 0", key);
        }
    }
    return row;
}

}  // namespace

// Each key must be spelled as in its accessor, and isInt must name the column that accessor reads.
// A key that matches no row is skipped by OnCfgLoad(), so a misspelling here would silently drop
// its check.
const std::vector<GlobalCfg::Range>& GlobalCfg::CheckedRanges() {
    static const std::vector<Range> ranges = {
        {"level_row", 1, 64, true},
        {"level_column", 1, 64, true},
        {"gird_width", 1, 1000, true},
        {"fire_count", 1, 300, true},
        {"fire_time_space", 0.001, 10, false},
        {"ball_speed", 1, 100000, false},
    };
    return ranges;
}

void GlobalCfg::OnCfgLoad() {
    CfgTable::OnCfgLoad();
    for (const Range& range : CheckedRanges()) {
        // The lookup is on this table itself, not through the static accessors, which would ask
        // Instance() for one.
        const GlobalCfgEntry* row = FindEntry(range.key);
        if (!row) continue;
        // A row that filled the other column reads 0 here, below every low bound listed, and is
        // refused. A float 0.001 widens to slightly more than the double 0.001, so it still passes
        // the lower bound of fire_time_space.
        const double value = range.isInt ? static_cast<double>(row->IntValue())
                                         : static_cast<double>(row->FloatValue());
        // Written so that NaN fails too.
        if (!(value >= range.low && value <= range.high))
            throw OFramework::Cfg::CfgLoadError(
                Engine::Format("\"{0}\" is {1}; it must be from {2} to {3}", range.key, value,
                               range.low, range.high));
    }
}

std::shared_ptr<const GlobalCfg> GlobalCfg::Instance() {
    auto& cache = Cache();
    auto table = cache.table.lock();
    // A table that is still alive is also replaced when the manager's generation has moved on.
    // After a failed fetch the pointer stays empty, so the next call tries again.
    if (!table || cache.generation != CfgManager::Generation()) {
        table = OFramework::Orrin::GetCfg<GlobalCfg>();
        cache.table = table;
        cache.generation = CfgManager::Generation();
        cache.reported.clear();
    }
    return table;
}

// `hold` has to outlive the read, as the row pointer is good only while the table lives.
int GlobalCfg::IntOf(std::string_view key) {
    std::shared_ptr<const GlobalCfg> hold;
    const auto* row = Row(key, hold);
    return row ? row->IntValue() : 0;
}

float GlobalCfg::FloatOf(std::string_view key) {
    std::shared_ptr<const GlobalCfg> hold;
    const auto* row = Row(key, hold);
    return row ? row->FloatValue() : 0.0f;
}

// Reads the int column: a stored 40 gives 40.0f, where FloatOf() would look at the float column
// instead.
float GlobalCfg::IntAsFloatOf(std::string_view key) {
    return static_cast<float>(IntOf(key));
}

// Returns a copy, since a reference into the row could dangle once `hold` is released.
std::vector<int> GlobalCfg::IntArrayOf(std::string_view key) {
    std::shared_ptr<const GlobalCfg> hold;
    const auto* row = Row(key, hold);
    return row ? row->IntArrayValue() : std::vector<int>{};
}

std::vector<float> GlobalCfg::FloatArrayOf(std::string_view key) {
    std::shared_ptr<const GlobalCfg> hold;
    const auto* row = Row(key, hold);
    return row ? row->FloatArrayValue() : std::vector<float>{};
}

int GlobalCfg::LevelRow() {
    return IntOf("level_row");
}

int GlobalCfg::LevelColumn() {
    return IntOf("level_column");
}

// The key is spelled "gird_width" in CheckedRanges() too; the table, that list and this call have
// to agree.
int GlobalCfg::GridWidth() {
    return IntOf("gird_width");
}

int GlobalCfg::BlockHP() {
    return IntOf("block_hp");
}

int GlobalCfg::BlockExtraHpArg() {
    return IntOf("block_extra_hp_arg");
}

int GlobalCfg::EnergyRestoreSeconds() {
    return IntOf("energy_restore_seconds");
}

int GlobalCfg::EnergyStartRestoreCount() {
    return IntOf("energy_start_restore_count");
}

float GlobalCfg::MaxFireAngle() {
    return FloatOf("max_fire_angle");
}

float GlobalCfg::FireAngleMoveSpeed() {
    return FloatOf("fire_angle_move_speed");
}

// From 1 to 300 when the row exists, but 0 when it is missing, as the load check skips absent
// keys.
int GlobalCfg::FireCount() {
    return IntOf("fire_count");
}

float GlobalCfg::FireTimeSpace() {
    return FloatOf("fire_time_space");
}

float GlobalCfg::BallSpeed() {
    return FloatOf("ball_speed");
}

float GlobalCfg::BallSpeedUp() {
    return FloatOf("ball_speed_up");
}

float GlobalCfg::BallSpeedUpDelay() {
    return FloatOf("ball_speed_up_delay");
}

float GlobalCfg::LevelMinBlockCount() {
    return IntAsFloatOf("level_min_block_count");
}

int GlobalCfg::MaxRedeemCoin() {
    return IntOf("max_redeem_coin");
}

int GlobalCfg::MaxRedeemCash() {
    return IntOf("max_redeem_cash");
}

int GlobalCfg::CurrencySplitCount() {
    return IntOf("currency_split_count");
}

int GlobalCfg::BlockHitCash() {
    return IntOf("block_hit_cash");
}

int GlobalCfg::BlockHitCoin() {
    return IntOf("block_hit_coin");
}

int GlobalCfg::MaxBlockHP() {
    return IntOf("max_block_hp");
}

std::vector<int> GlobalCfg::SlotsNoRewardWeights() {
    return IntArrayOf("slots_no_reward_weights");
}

int GlobalCfg::SlotsBlockHp() {
    return IntOf("slots_block_hp");
}

int GlobalCfg::LuckyLevelSeconds() {
    return IntOf("lucky_level_seconds");
}

float GlobalCfg::LuckyLevelDropSpace() {
    return FloatOf("lucky_level_drop_space");
}

int GlobalCfg::RecycleBallCoinReward() {
    return IntOf("recycle_ball_coin_reward");
}

int GlobalCfg::BlockGameRewardControlSpace() {
    return IntOf("block_game_reward_control_space");
}

int GlobalCfg::RvEnergyCount() {
    return IntOf("rv_energy_count");
}

int GlobalCfg::DailyMaxRvEnergyTimes() {
    return IntOf("daily_max_rv_energy_times");
}

int GlobalCfg::SingleBlockBaseScore() {
    return IntOf("single_block_base_score");
}

int GlobalCfg::AddEnergySeconds() {
    return IntOf("add_energy_seconds");
}

int GlobalCfg::RVAddEnergy() {
    return IntOf("rv_add_energy");
}

std::vector<int> GlobalCfg::Stars2SpecialLevel() {
    return IntArrayOf("stars_2_special_level");
}

int GlobalCfg::MaxTreasureLevel() {
    return IntOf("max_treasure_level");
}

int GlobalCfg::MinCashRewardCount() {
    return IntOf("min_cash_reward_count");
}

// Empty when the row is missing, so check the size before indexing.
std::vector<float> GlobalCfg::CashLevelRewardRate() {
    return FloatArrayOf("cash_level_reward_rate");
}

float GlobalCfg::LuckyRewardRate() {
    return FloatOf("lucky_reward_rate");
}

int GlobalCfg::IntStartLevel() {
    return IntOf("int_start_level");
}

std::vector<int> GlobalCfg::CashRewardMultiple() {
    return IntArrayOf("cash_reward_multiple");
}

std::vector<int> GlobalCfg::SpecialCashRewardMultiple() {
    return IntArrayOf("special_cash_reward_multiple");
}

// The value comes from the float column, despite the "Int" in the name.
float GlobalCfg::IntRate() {
    return FloatOf("int_rate");
}

int GlobalCfg::RvCd() {
    return IntOf("rv_cd");
}

int GlobalCfg::IntCd() {
    return IntOf("int_cd");
}

int GlobalCfg::LightAttack() {
    return IntOf("light_attack");
}

// Read from the float column, unlike RvCd() and IntCd(), which read the int one.
float GlobalCfg::LightTriggerCd() {
    return FloatOf("light_trigger_cd");
}

int GlobalCfg::LevelMaxLuckyCount() {
    return IntOf("level_max_lucky_count");
}

}  // namespace Game::Cfg
