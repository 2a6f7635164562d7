/*
 * Advances named clips by frame time and reports when they end. SkeletonAnimation keeps one shared
 * TrackEntry per track; its Update advances each entry and fires Complete for every end reached,
 * and an entry that leaves its track is marked ended so that holders and waiters can tell.
 * LegacyAnimation tracks a single clip by name and simply stops at its end. Both look clips up by
 * name and copy what they need when play starts.
 */
#include "platform/ClipAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Debug.h"
#include "platform/TextFormat.h"
#include "platform/Time.h"

namespace Engine {

namespace {

// The first match wins. The pointer leads into the list itself, so it holds only until the list is
// changed.
template <class C>
const ClipInfo* FindIn(const C& list, std::string_view name) {
    auto it = std::find_if(list.begin(), list.end(),
                           [name](const ClipInfo& c) { return c.name == name; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

// ---------------------------------------------------------------- TrackEntry

int TrackEntry::Advance(float dt) {
    // A negative step, for instance from a negative time scale, counts as zero, so track time
    // never runs backwards.
    dt = std::max(dt, 0.0f);
    const double before = trackTime_;
    trackTime_ += dt;
    const double d = clip_.duration;
    if (d <= 0) {
        // A clip without length ends on every update it is advanced.
        if (loop_ || !complete_) {
            complete_ = true;
            return 1;
        }
        return 0;
    }
    if (!loop_) {
        if (complete_ || trackTime_ < d) return 0;
        complete_ = true;
        return 1;
    }
    // Counts the loop boundaries crossed in this step. With a duration of 0.5, going from 0.25 to
    // 1.5 gives floor(3) - floor(0.5) = 3 ends, so a long frame loses none.
    const double loops = std::floor(trackTime_ / d) - std::floor(before / d);
    if (loops <= 0) return 0;
    complete_ = true;
    return static_cast<int>(std::min(loops, double(std::numeric_limits<int>::max())));
}

// ---------------------------------------------------------------- SkeletonAnimation

const ClipInfo* SkeletonAnimation::FindClip(std::string_view name) const {
    return FindIn(clips, name);
}

SkeletonAnimation::EntryPtr SkeletonAnimation::SetAnimation(int track, std::string_view name,
                                                            bool loop) {
    const ClipInfo* info = FindClip(name);
    // Checked before anything is touched, so a failed request leaves the current entry playing.
    if (!info || track < 0) {
        Debug::LogWarning(Format("Animation not found: {0} (track {1})", std::string(name), track));
        return nullptr;
    }
    auto entry = std::make_shared<TrackEntry>(track, *info, loop);
    if (static_cast<size_t>(track) >= tracks_.size()) tracks_.resize(track + 1);
    // The new entry is in place before the old one is marked ended. Marking it stops its remaining
    // Complete calls and releases anyone in WaitForComplete.
    if (auto old = std::exchange(tracks_[track], entry)) old->ended_ = true;
    return entry;
}

SkeletonAnimation::EntryPtr SkeletonAnimation::GetCurrent(int track) const {
    if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
    return tracks_[track];
}

void SkeletonAnimation::ClearTrack(int track) {
    if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return;
    if (auto old = std::exchange(tracks_[track], nullptr)) old->ended_ = true;
}

void SkeletonAnimation::ClearTracks() {
    // The tracks are moved out first, so the player is already empty while the old entries are
    // marked.
    auto old = std::move(tracks_);
    tracks_.clear();
    for (auto& e : old)
        if (e) e->ended_ = true;
}

void SkeletonAnimation::Update() {
    const float dt = static_cast<float>(Time::deltaTime()) * timeScale_;
    // Complete handlers may replace or clear tracks: walk a snapshot and skip entries that
    // left their track meanwhile (and entries started by handlers wait for the next frame).
    auto snapshot = tracks_;
    for (auto& entry : snapshot) {
        if (!entry || entry->ended_) continue;
        int reached = entry->Advance(dt);
        // ended_ is tested again after each call because a handler may replace this entry halfway
        // through several loops. The snapshot keeps the entry alive meanwhile, and the loop uses
        // only locals, so the component itself may go too.
        for (int i = 0; i < reached && !entry->ended_; ++i) entry->Complete.Invoke();
    }
}

// Cancellation is tested before the null check, so a cancelled token throws even without an entry.
// The lambda holds its own reference, which keeps the entry readable after it has left its track.
Task<void> SkeletonAnimation::WaitForComplete(EntryPtr entry, CancellationToken token,
                                              PlayerLoopTiming timing) {
    token.ThrowIfCancellationRequested();
    if (!entry) co_return;
    auto wait =
        WaitUntil([entry] { return entry->IsComplete() || entry->IsEnded(); }, timing, token);
    co_await wait;
}

// ---------------------------------------------------------------- LegacyAnimation

void LegacyAnimation::AddClip(std::string name, float duration) {
    // Replacing a duration does not affect a clip already playing, since Play took a copy.
    for (auto& c : clips) {
        if (c.name == name) {
            c.duration = duration;
            return;
        }
    }
    clips.push_back({std::move(name), duration});
}

const ClipInfo* LegacyAnimation::FindClip(std::string_view name) const {
    return FindIn(clips, name);
}

bool LegacyAnimation::Play() {
    return !clip_.empty() && Play(clip_);
}

bool LegacyAnimation::Play(std::string_view name) {
    const ClipInfo* info = FindClip(name);
    if (!info) return false;
    playing_ = info->name;
    duration_ = info->duration;
    time_ = 0;
    return true;
}

void LegacyAnimation::Stop() {
    playing_.clear();
    duration_ = 0;
    time_ = 0;
}

void LegacyAnimation::Update() {
    if (playing_.empty()) return;
    time_ += static_cast<float>(std::max(Time::deltaTime(), 0.0));
    // The end is inclusive, so a clip of zero duration stops at the first Update after Play.
    if (time_ >= duration_) Stop();
}

// ---------------------------------------------------------------- templates

bool TemplateValue<ClipInfo>::Compile(const TemplateJson& j, TemplateCompileContext&,
                                      const TemplateFieldOptions&, TemplateBinding<ClipInfo>& out,
                                      std::string& error) {
    // Only the name is required; a missing duration stays 0. `out` is written after every check
    // has passed, so a rejected value leaves it untouched.
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
        error = "expected {\"name\": text, \"duration\": seconds}";
        return false;
    }
    ClipInfo info;
    info.name = j["name"].get<std::string>();
    if (j.contains("duration")) {
        const auto& d = j["duration"];
        if (!d.is_number() || !std::isfinite(d.get<double>()) || d.get<double>() < 0) {
            error = "expected a duration of zero or more seconds";
            return false;
        }
        info.duration = d.get<float>();
    }
    out.constant = std::move(info);
    return true;
}

}  // namespace Engine
