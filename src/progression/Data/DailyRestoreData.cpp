#include "progression/Data/DailyRestoreData.h"

#include <chrono>

#include "framework/Data/DataFields.h"
#include "platform/PlayerLoop.h"
#include "platform/Runtime.h"
#include "platform/TimeUtil.h"
#include "progression/Time/SyncTime.h"

namespace Marrowby::Data {

DailyRestoreData::~DailyRestoreData() {
    _midnight.Cancel();
}

// A copy is a snapshot of the values; it does not take over the original's midnight timer.
DailyRestoreData::DailyRestoreData(const DailyRestoreData& other)
    : DataBase(other), _previousRestoreStamp(other._previousRestoreStamp) {}

DailyRestoreData& DailyRestoreData::operator=(const DailyRestoreData& other) {
    DataBase::operator=(other);
    _previousRestoreStamp = other._previousRestoreStamp;
    return *this;
}

void DailyRestoreData::Init() {
    OnDefault();
    _previousRestoreStamp = SyncTime::NowMillSecondsStamp();
}

Engine::UtcTime DailyRestoreData::PreviousRestoreDate() const {
    return Engine::TimeUtil::UnixMillisecondsTimeStampToDateTime(_previousRestoreStamp);
}

void DailyRestoreData::Fields(OFramework::DataFields& f) {
    f("_previousRestoreStamp", _previousRestoreStamp);
}

void DailyRestoreData::Restore() {
    OnRestore();
    _previousRestoreStamp =
        Engine::TimeUtil::DateTimeToUnixMillisecondsTimeStamp(SyncTime::Today());
}

void DailyRestoreData::OnAfterDeserialize() {
    if (_previousRestoreStamp != 0) {
        if (PreviousRestoreDate() < SyncTime::Today()) Restore();
    } else {
        OnDefault();
        _previousRestoreStamp =
            Engine::TimeUtil::DateTimeToUnixMillisecondsTimeStamp(SyncTime::Today());
    }
    ScheduleMidnight();
}

void DailyRestoreData::ScheduleMidnight() {
    // A second load must not leave two timers running.
    _midnight.Cancel();
    _midnight = Engine::CancellationTokenSource();
    if (!Engine::Runtime::TryCurrent()) return;
    MidnightLoop(this, _midnight.Token()).Forget();
}

Engine::Task<void> DailyRestoreData::MidnightLoop(DailyRestoreData* self,
                                                  Engine::CancellationToken token) {
    // `self` is only touched while the token is live: the destructor cancels it first.
    while (!token.IsCancellationRequested()) {
        const auto left = SyncTime::Tomorrow() - SyncTime::Now();
        const double seconds = std::chrono::duration<double>(left).count();
        auto wait = Engine::Delay(seconds > 0 ? seconds : 0, Engine::DelayType::Realtime,
                                  Engine::PlayerLoopTiming::Update, token);
        co_await wait;
        if (token.IsCancellationRequested()) co_return;
        // The delay may end a little before the clock shows the new day.
        if (SyncTime::Today() > self->PreviousRestoreDate()) self->Restore();
    }
}

}  // namespace Marrowby::Data
