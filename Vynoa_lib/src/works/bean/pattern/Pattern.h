#pragma once
// A clip on a track: a full extent on the timeline and, inside it, the
// audible window the user trims.

#include "works/bean/EditLock.h"
#include "works/bean/PatternID.h"
#include "works/bean/track/Track.h"

#include <QString>
#include <QtGlobal>

#include <atomic>

namespace vynoa {

// Positions are ticks: real_pos is absolute; notes, curves and play_pos are
// counted from real_pos. The audible window is
// [real_pos + play_pos, real_pos + play_pos + play_dur).
//
// Threads: edited on the UI thread. The setters of the geometry and of the
// pattern id take the pattern's lock, which SingPattern::TakeRenderSnapshot
// holds while it copies; the geometry getters may be called from any thread
// (each value is atomic), GetPatternId returns a copy taken under the lock.
// The changed and dirty flags are atomic and may be read and set from any
// thread; only the rendering pass clears the dirty flag, with TakeDirty().
// Every setter that marks the pattern changed also raises the dirty flag, so
// an edit made after a rendering pass is seen by the next one.
class Pattern {
public:
    Pattern(QString name, int real_pos, int real_dur, int play_pos, int play_dur);
    virtual ~Pattern() = default;
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // The Track::Type of the tracks the pattern lies on: 1 singing, 0 audio.
    virtual int GetType() const = 0;
    // Sets the full length and raises the dirty flag.
    virtual void set_real_dur(int dur);

    // Identity of this pattern object (its address). Valid while it lives.
    qint64 GetIdentity() const { return static_cast<qint64>(reinterpret_cast<quintptr>(this)); }

    int GetRealPos() const { return real_pos_; }
    // Sets the position and raises the dirty flag.
    void SetRealPos(int pos);
    int GetRealDur() const { return real_dur_; }
    int GetPlayPos() const { return play_pos_; }
    // Sets the audible window's start and marks the pattern changed.
    void SetPlayPos(int pos);
    int GetPlayDur() const { return play_dur_; }
    // Sets the audible window's length and marks the pattern changed.
    void SetPlayDur(int dur);

    // "未命名" while the name is empty.
    const QString& GetName() const;
    void SetName(QString name) { name_ = std::move(name); }
    bool IsMute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }
    // The clipboard's note of the track row a copied pattern came from.
    int GetTag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    // PatternTrack::AddPattern stamps the identities, the audio bridge sets
    // the engine ids: read, change and set the whole id.
    PatternID GetPatternId() const;
    void SetPatternId(const PatternID& id);

    // Changed since the last singing pass (notes, lyrics, singer, window...).
    // SetChanged(true) also raises the dirty flag; SetChanged(false) (the
    // singing pass) leaves the dirty flag alone.
    bool IsChanged() const { return changed_.load(std::memory_order_acquire); }
    void SetChanged(bool changed);
    // Marks the pattern changed and dirty: the call for any edit that changes
    // what the pattern sings.
    void MarkChanged() { SetChanged(true); }

    // Needs rendering: any thread may read it.
    bool IsDirty() const { return dirty_.load(std::memory_order_acquire); }
    void MarkDirty() { dirty_.store(true, std::memory_order_release); }
    // Reads and clears the dirty flag in one atomic step. Only the rendering
    // pass calls it.
    bool TakeDirty() { return dirty_.exchange(false, std::memory_order_acq_rel); }

    // Changes with every edit of the note timing: the note list or its
    // order, a note's start, width, check status or breath lengths, or the
    // geometry (EditLock). Never the same number for two patterns. Any thread.
    std::uint64_t GetTimingRevision() const { return lock_->GetTimingRevision(); }

protected:
    // Guards the geometry, the pattern id and, in a singing pattern, its
    // notes (which share it), curves and fragment map.
    const EditLockPtr lock_;
    // Written under the lock; atomic so any thread may read one of them.
    std::atomic<int> real_pos_;
    std::atomic<int> real_dur_;
    std::atomic<int> play_pos_;
    std::atomic<int> play_dur_;
    std::atomic<bool> changed_{true};
    std::atomic<bool> dirty_{true};
    QString name_;
    bool mute_ = false;
    PatternID pattern_id_;
    int tag_ = 0;
};

}  // namespace vynoa
