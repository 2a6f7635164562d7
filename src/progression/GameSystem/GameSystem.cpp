/*
 * Keeps the player's progress in one loaded record, changes it and announces the changes. Item
 * amounts and the skin in use are only marked as changed and wait for SaveLoop; rarer changes go
 * through Save(), which writes at once. The daily ad counter lives in a second record with its own
 * save. OnSystemInit must run first, because it replaces the default record with the loaded one
 * and fills _graphsSet, the copy that graph lookups use.
 */
#include "progression/GameSystem/GameSystem.h"

#include <algorithm>
#include <any>
#include <chrono>
#include <limits>

#include "cloud/Varnel.h"
#include "config/Tables/BallSkinCfg.h"
#include "config/Tables/ItemCfg.h"
#include "framework/Audio/AudioManager.h"
#include "framework/Orrin.h"
#include "platform/Cancellation.h"
#include "platform/Disposable.h"
#include "platform/PlayerLoop.h"
#include "platform/Runtime.h"

namespace Game {
namespace {

// Holds the record by shared_ptr, so it stays alive while the loop is suspended, even if the
// system is gone.
Engine::Task<void> SaveLoop(std::shared_ptr<GameSystemData> data, Engine::CancellationToken token) {
    while (true) {
        auto wait = Engine::Delay(GameSystem::kSaveInterval, Engine::DelayType::UnscaledDeltaTime,
                                  Engine::PlayerLoopTiming::Update, token);
        co_await wait;
        data->SaveInBackground();
    }
}

void PublishItemUpdate(int id, int before, int after) {
    OFramework::Orrin::PublishEvent("OnItemUpdate",
                                    {std::any(id), std::any(before), std::any(after)});
}

}  // namespace

void GameSystem::OnSystemInit() {
    _systemData = OFramework::Orrin::LoadData<GameSystemData>();
    _rvEnergyData = OFramework::Orrin::LoadData<RvEnergyData>();
    // AddGraph must extend both lists: lookups read this copy, while the count and the saved file
    // come from the record.
    _graphsSet = _systemData->graphs;
    // Without a runtime there is nothing to drive the delay, so neither the loop nor its closing
    // save is set up.
    if (Engine::Runtime::TryCurrent()) {
        auto stop = std::make_shared<Engine::CancellationTokenSource>();
        SaveLoop(_systemData, stop->Token()).Forget();
        // A system started again in this process reads the file: it must hold the last save.
        AddDisposeable(Engine::MakeDisposable([stop, data = _systemData] {
            // The order matters: stop the loop, queue the last state, then wait for the writer,
            // for at most 5 seconds.
            stop->Cancel();
            data->SaveInBackground();
            OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(5));
        }));
    }
    // The mute switch is saved progress, so the audio manager has to be given it after each load.
    if (auto* audio = OFramework::Audio::AudioManager::Instance())
        audio->SetIsMute(_systemData->isMute);
}

void GameSystem::Save() {
    // A rare change worth a prompt flush; the flush runs on the writer, off the frame.
    _systemData->MarkChanged();
    // Queued before the flush request, so that the flush comes after this write.
    _systemData->SaveInBackground();
    OFramework::DataBase::SyncToDisk();
}

int GameSystem::GetItem(int id) const {
    const Item* item = _systemData->itemBag.Find(id);
    // An unknown id reads as 0, the same as an item the player has none of.
    return item ? item->count : 0;
}

void GameSystem::AddItem(int id, int count) {
    const int before = GetItem(id);
    if (auto table = OFramework::Orrin::GetCfg<Cfg::ItemCfg>()) {
        if (const auto* row = table->FindEntry(id); row && row->MaxCount() > 0) {
            // Trims to the room left: with a cap of 100 and 95 owned, adding 10 becomes 5. The sum
            // is taken in long long, since two large ints could overflow before the comparison.
            if (static_cast<long long>(before) + count > row->MaxCount())
                count = row->MaxCount() - before;
            // At or above the cap nothing is added and no event goes out. A negative count for a
            // capped item ends here too.
            if (count <= 0) return;
        }
    }
    // An id without a row stores nothing, and a negative count is not applied; the event below
    // still goes out, with equal amounts.
    if (Item* item = _systemData->itemBag.Find(id); item && count >= 0) {
        // Uncapped amounts saturate instead of overflowing.
        const long long sum = static_cast<long long>(item->count) + count;
        item->count = static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max()));
        _systemData->MarkChanged();
    }
    PublishItemUpdate(id, before, GetItem(id));
}

void GameSystem::SubItem(int id, int count) {
    if (count <= 0) return;
    const int before = GetItem(id);
    if (Item* item = _systemData->itemBag.Find(id)) {
        // Removing 5 from 3 leaves 0; the event then carries 3 and 0, the real change, not the
        // amount asked for.
        item->count = std::max(0, item->count - count);
        _systemData->MarkChanged();
    }
    PublishItemUpdate(id, before, GetItem(id));
}

void GameSystem::AddReward(const Reward& reward) {
    // The multiplier is applied and rounded up before the cap in AddItem is checked.
    AddItem(reward.itemId, reward.GrantedCount());
}

void GameSystem::AddRewards(const std::vector<Reward>& rewards) {
    // Each reward publishes its own item event, even when several are for the same item.
    for (const Reward& r : rewards) AddReward(r);
}

std::vector<int> GameSystem::GetBallSkinList() const {
    return _systemData->itemBag._skins;
}

void GameSystem::AddBallSkin(int id) {
    auto& skins = _systemData->itemBag._skins;
    // A skin is stored once, keeping its first position; a repeated add still saves and publishes.
    if (std::find(skins.begin(), skins.end(), id) == skins.end()) skins.push_back(id);
    Save();
    OFramework::Orrin::PublishEvent("OnSkinUpdate", {std::any(id)});
}

void GameSystem::SubBallSkin(int id) {
    auto& skins = _systemData->itemBag._skins;
    skins.erase(std::remove(skins.begin(), skins.end(), id), skins.end());
    Save();
    OFramework::Orrin::PublishEvent("OnSkinUpdate", {std::any(id)});
}

bool GameSystem::HasBallSkin(int id) const {
    const auto& skins = _systemData->itemBag._skins;
    return std::find(skins.begin(), skins.end(), id) != skins.end();
}

int GameSystem::GetBallSkin() const {
    // 0 means no choice was made. The fallback is not stored, so it follows the first table row;
    // with no rows the result is 0.
    if (_systemData->itemBag._skin != 0) return _systemData->itemBag._skin;
    auto table = OFramework::Orrin::GetCfg<Cfg::BallSkinCfg>();
    if (!table || table->GetEntryCount() == 0) return 0;
    return table->EntryList().front().Id();
}

void GameSystem::UseSkin(int id) {
    _systemData->itemBag._skin = id;
    // Only marked: the write is left to the periodic save.
    _systemData->MarkChanged();
    OFramework::Orrin::PublishEvent("OnSkinInUse", {std::any(id)});
}

bool GameSystem::AddGraph(int id) {
    // A repeat returns before saving or publishing, so a graph is announced only when it is new.
    if (IsGraphExist(id)) return false;
    _graphsSet.push_back(id);
    _systemData->graphs.push_back(id);
    Save();
    OFramework::Orrin::PublishEvent("OnGraphAdd", {std::any(this)});
    return true;
}

bool GameSystem::IsGraphExist(int id) const {
    return std::find(_graphsSet.begin(), _graphsSet.end(), id) != _graphsSet.end();
}

int GameSystem::GetGraphsCount() const {
    return static_cast<int>(_systemData->graphs.size());
}

int GameSystem::Level() const {
    return _systemData->level;
}

void GameSystem::SetLevel(int level) {
    // Keeps the range that loading enforces: 0 becomes 1.
    _systemData->level = std::clamp(level, 1, GameSystemData::kMaxLevel);
    Save();
}

bool GameSystem::IsMute() const {
    return _systemData->isMute;
}

void GameSystem::SetIsMute(bool mute) {
    _systemData->isMute = mute;
    if (auto* audio = OFramework::Audio::AudioManager::Instance()) audio->SetIsMute(mute);
    Save();
}

int GameSystem::TodayRvEnergyTimes() const {
    return _rvEnergyData ? _rvEnergyData->todayRvEnergyTimes : 0;
}

void GameSystem::SetTodayRvEnergyTimes(int times) {
    // Before the daily record is loaded the value is dropped, and the getter reads 0.
    if (!_rvEnergyData) return;
    _rvEnergyData->todayRvEnergyTimes = times;
    _rvEnergyData->Save();
}

bool GameSystem::IsOrganic() {
    return Tessik::App::Cloud::Varnel::Application()->Attribution().IsOrganic;
}

}  // namespace Game
