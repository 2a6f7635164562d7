#pragma once
/// Base of saved records whose values reset once per UTC day: at load when the last reset was on
/// an earlier day, and at every UTC midnight while the game runs. Restoring does not save; the
/// record's owner does.
///
///   class RvEnergyData : public DailyRestoreData {
///       void Fields(OFramework::DataFields& f) override { DailyRestoreData::Fields(f); f("count",
///       count); } void OnDefault() override { count = 0; } void OnRestore() override { count = 0;
///       }
///   };
/// A derived class calls Init() at the end of its constructor (the hooks are virtual).

#include <cstdint>
#include <string_view>

#include "framework/Data/DataBase.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"

namespace Marrowby::Data {

class DailyRestoreData : public OFramework::DataBase {
public:
    ~DailyRestoreData() override;

    /// Applies the daily reset now: OnRestore(), then the stamp becomes today's midnight.
    void Restore();

    std::int64_t previousRestoreStamp() const { return _previousRestoreStamp; }
    Engine::UtcTime PreviousRestoreDate() const;

    void Fields(OFramework::DataFields& f) override;

protected:
    explicit DailyRestoreData(std::string_view typeName) : DataBase(typeName) {}
    DailyRestoreData(const DailyRestoreData& other);
    DailyRestoreData& operator=(const DailyRestoreData& other);

    /// Sets the defaults and stamps the record with now.
    void Init();

    virtual void OnDefault() = 0;
    virtual void OnRestore() = 0;
    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;

private:
    /// Runs the daily step at the next UTC midnight, then again each midnight after.
    void ScheduleMidnight();
    static Engine::Task<void> MidnightLoop(DailyRestoreData* self, Engine::CancellationToken token);

    std::int64_t _previousRestoreStamp = 0;
    Engine::CancellationTokenSource _midnight;
};

}  // namespace Marrowby::Data
