#pragma once
/// Clip animation stand-ins: a skeletal-style player of named clips on tracks and a legacy
/// single-clip player. Clips are names with durations; nothing is posed. Both advance on game
/// time (Time::deltaTime) in their own Update, on the main thread. A destroyed component stops
/// everything it plays.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/Component.h"
#include "platform/PlayerLoop.h"
#include "platform/Signal.h"
#include "platform/Task.h"
#include "platform/TemplateValue.h"

namespace Engine {

/// A named clip and its length in seconds. In templates: {"name": "freed", "duration": 0.8}.
struct ClipInfo {
    std::string name;
    float duration = 0;
};

/// One clip playing on one track of a SkeletonAnimation.
class TrackEntry {
public:
    TrackEntry(int track, ClipInfo clip, bool loop)
        : track_(track), clip_(std::move(clip)), loop_(loop) {}

    /// Fired each time the clip reaches its end: once for a one-shot clip, every loop for a
    /// looping one. Handlers may start or clear clips and destroy the object.
    Signal<> Complete;

    int trackIndex() const { return track_; }
    const std::string& animationName() const { return clip_.name; }
    float duration() const { return clip_.duration; }
    bool loop() const { return loop_; }
    /// Seconds played (scaled), growing past the duration for looping clips.
    float trackTime() const { return trackTime_; }
    /// True once the clip has reached its end at least once.
    bool IsComplete() const { return complete_; }
    /// True once the entry left its track (replaced, cleared, or the player destroyed).
    bool IsEnded() const { return ended_; }

private:
    friend class SkeletonAnimation;
    /// Advances by `dt` seconds; returns how many times the end was reached.
    int Advance(float dt);

    int track_;
    ClipInfo clip_;
    bool loop_;
    float trackTime_ = 0;
    bool complete_ = false;
    bool ended_ = false;
};

/// Stand-in for a skeletal UI animation: named clips played on numbered tracks.
class SkeletonAnimation : public Component {
public:
    using EntryPtr = std::shared_ptr<TrackEntry>;

    /// The clips this skeleton knows (a template field, "clips").
    std::vector<ClipInfo> clips;

    /// The clip of that name, or null.
    const ClipInfo* FindClip(std::string_view name) const;

    /// Plays `name` on `track` from its start, replacing what the track played. An unknown name
    /// (or a negative track) logs a warning, leaves the track as it was and returns null.
    EntryPtr SetAnimation(int track, std::string_view name, bool loop);
    /// The entry playing on `track`, or null.
    EntryPtr GetCurrent(int track) const;
    /// Number of track slots in use (the highest track played + 1).
    int trackCount() const { return static_cast<int>(tracks_.size()); }
    /// Empties every track (their entries end without completing).
    void ClearTracks();
    void ClearTrack(int track);
    /// Puts the skeleton back in its rest pose. Clips keep playing; only pose state resets,
    /// and this stand-in has none.
    void SetToSetupPose() {}

    /// Speed of every track (1 = real speed, 0 = paused).
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float value) { timeScale_ = value; }

    /// Completes when `entry` has reached its end once, or has left its track without doing so
    /// (so a replaced clip never leaves a waiter hanging). Checked once per frame at `timing`.
    /// Throws OperationCanceledException when `token` is cancelled first. A null entry completes
    /// at once.
    static Task<void> WaitForComplete(EntryPtr entry, CancellationToken token = {},
                                      PlayerLoopTiming timing = PlayerLoopTiming::Update);

protected:
    void Update() override;
    void OnDestroy() override { ClearTracks(); }

private:
    std::vector<EntryPtr> tracks_;
    float timeScale_ = 1;
};

/// Stand-in for a legacy clip player: one clip at a time, named, stopping at its end.
class LegacyAnimation : public Component {
public:
    /// The clips this player knows (a template field, "clips").
    std::vector<ClipInfo> clips;

    /// Registers a clip, replacing one of the same name.
    void AddClip(std::string name, float duration);
    const ClipInfo* FindClip(std::string_view name) const;
    int clipCount() const { return static_cast<int>(clips.size()); }

    /// The current (default) clip name; "" for none. Playing does not change it.
    const std::string& clip() const { return clip_; }
    void SetClip(std::string name) { clip_ = std::move(name); }

    /// Plays the current clip from its start; false when there is none or it is unknown.
    bool Play();
    /// Plays the named clip from its start, stopping any other; false (nothing changes) for an
    /// unknown name.
    bool Play(std::string_view name);
    void Stop();

    bool IsPlaying() const { return !playing_.empty(); }
    bool IsPlaying(std::string_view name) const { return !playing_.empty() && playing_ == name; }
    /// Seconds into the playing clip; 0 when nothing plays.
    float time() const { return time_; }

protected:
    void Update() override;
    void OnDestroy() override { Stop(); }

private:
    std::string clip_;
    std::string playing_;
    float duration_ = 0;
    float time_ = 0;
};

template <>
struct TemplateValue<ClipInfo> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext& ctx,
                        const TemplateFieldOptions& options, TemplateBinding<ClipInfo>& out,
                        std::string& error);
};

}  // namespace Engine
