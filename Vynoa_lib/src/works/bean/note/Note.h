#pragma once
// One sung note of a singing pattern.

#include "works/bean/EditLock.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <utility>

namespace vynoa {

class Vibrato;

// The pitch range: note keys and the values of the pitch curve are MIDI
// pitch numbers (60 is C4), kLowestPitch to kHighestPitch.
inline constexpr int kLowestPitch = 0;
inline constexpr int kHighestPitch = 127;
inline constexpr int kPitchCount = kHighestPitch - kLowestPitch + 1;

// Edited on the UI thread. The rendering thread reads notes through
// SingPattern::TakeRenderSnapshot, which copies them under the pattern's
// lock; every setter (and every setter of the note's vibrato) takes that same
// lock (EditLock, shared with the note by SingPattern::AddNote), so a
// snapshot never holds half an edit. Getters take no lock: only the UI thread
// writes, and other threads read copies. The setters of the start, width,
// check status and breath lengths also move the lock's timing revision when
// the value changes (EditLock).
//
// A song holds tens of thousands of notes, so a note costs one allocation:
// notes a pattern builds (SingPattern::AddNotes, its snapshots) get their
// lock from it instead of making one, and the vibrato object is made on
// first use (most notes never have one).
class Note {
    // Opens the constructors below to Note and SingPattern only (they are
    // public for std::make_shared).
    struct Key {};

public:
    // Check status values (Work::CheckPatternNotes).
    enum Status {
        kBadLength = 0,      // shorter than 0.05 s or longer than 6 s
        kOutsideWindow = 1,  // reaches outside the pattern's audible window
        kOverlap = 2,        // overlaps an earlier note (both are marked)
        kBadKey = 3,         // key outside 25..95
        kUnchecked = 4,      // not checked yet
        kOk = 5,
    };

    Note(int start, int width, int key);
    // With its texts from the start (a loader sets them without taking the
    // note's lock for each).
    Note(int start, int width, int key, QString lyric, QString pronouncing);
    Note(const Note&) = delete;
    Note& operator=(const Note&) = delete;
    // A copy of `other`'s values (the caller holds other's lock), guarded by
    // `lock`: Clone and the pattern's snapshots.
    Note(Key, const Note& other, EditLockPtr lock);
    // A pattern's note, guarded by the pattern's `lock` from the start.
    Note(Key, EditLockPtr lock, int start, int width, int key, QString lyric, QString pronouncing,
         int user_consonant_len, int user_sp_len);

    // A deep copy: same values (also the check status, the computed lengths and
    // the selection), its own Vibrato object and its own lock.
    std::shared_ptr<Note> Clone() const;

    // Identity of this note object, the key of its consonant length in the
    // work's rendering results. Valid while the object lives.
    qint64 GetIdentity() const { return static_cast<qint64>(reinterpret_cast<quintptr>(this)); }

    int GetStart() const { return start_pos_; }  // ticks from the pattern's real_pos
    void SetStart(int start) { SetTimingField(start_pos_, start); }
    int GetWidth() const { return width_pos_; }  // ticks
    void SetWidth(int width) { SetTimingField(width_pos_, width); }
    int GetKey() const { return key_index_; }
    void SetKey(int key) { SetField(key_index_, key); }
    const QString& GetLyric() const { return lyric_; }
    void SetLyric(QString lyric) { SetField(lyric_, std::move(lyric)); }
    const QString& GetPronouncing() const { return pronouncing_; }
    void SetPronouncing(QString pronouncing) { SetField(pronouncing_, std::move(pronouncing)); }
    int GetUserConsonantLen() const { return user_consonant_len_; }
    void SetUserConsonantLen(int len) { SetField(user_consonant_len_, len); }
    int GetComputedConsonantLen() const { return consonant_len_; }
    void SetComputedConsonantLen(int len) { SetField(consonant_len_, len); }
    // A user breath length of -1 means the user removed the breath.
    int GetUserSpLen() const { return user_sp_len_; }
    void SetUserSpLen(int len) { SetTimingField(user_sp_len_, len); }
    int GetComputedSpLen() const { return sp_len_; }
    void SetComputedSpLen(int len) { SetTimingField(sp_len_, len); }
    bool HasConsonant() const { return has_consonant_; }
    void SetHasConsonant(bool has) { SetField(has_consonant_, has); }
    int GetStatus() const { return status_; }
    void SetStatus(int status) { SetTimingField(status_, status); }
    // Selection mark of the note's item in the piano roll (not saved).
    bool IsSelected() const { return selected_; }
    void SetSelected(bool selected) { SetField(selected_, selected); }
    // Never null; the object stays the note's own (its setters take the
    // note's lock). Made on the first call (UI thread, or the only thread
    // that sees the note), with values that mean no vibrato.
    const std::shared_ptr<Vibrato>& GetVibrato() const;

    int EndTick() const { return start_pos_ + width_pos_; }
    // The user consonant length when greater than 0, else the computed one.
    int GetConsonantLen() const;
    // The user breath length when not 0, else the computed one. Only a
    // value above 0 is a breath.
    int GetSpLen() const;
    bool IsStatusOk() const { return status_ == kOk; }
    bool HasVibrato() const;
    // The lyric or the pronunciation is "-" or begins with "-".
    bool IsContinuation() const;
    // Both the lyric and the pronunciation are empty.
    bool IsEmptyLyric() const;
    // Copies other's nine vibrato values into this note's own Vibrato object;
    // a null other changes nothing.
    void CopyVibrato(const std::shared_ptr<Note>& other);

    // Logs the lyric, position and width.
    void Dump() const;

private:
    friend class SingPattern;

    // The old value is released after the lock, in `value`.
    template <typename T>
    void SetField(T& field, T value) {
        const EditGuard guard(*lock_);
        std::swap(field, value);
    }
    // A field of the note timing (EditLock): a change moves the timing
    // revision of the lock, which is the pattern's while the note is in one.
    void SetTimingField(int& field, int value) {
        const EditGuard guard(*lock_);
        if (field != value) {
            field = value;
            lock_->TouchTiming();
        }
    }
    // From now on `lock` (the pattern's) guards this note and its vibrato.
    void ShareLock(const EditLockPtr& lock);
    // Clone() for a caller that holds this note's lock; the copy is guarded
    // by `lock`.
    std::shared_ptr<Note> CloneLocked(EditLockPtr lock) const;

    EditLockPtr lock_;
    int start_pos_;
    int width_pos_;
    int key_index_;
    QString lyric_;
    QString pronouncing_;
    int user_consonant_len_ = 0;
    int consonant_len_ = 0;
    int user_sp_len_ = 0;
    int sp_len_ = 0;
    // Null until GetVibrato() (or a copy of a note that has one) makes it;
    // set under the lock, as a snapshot on another thread may be copying.
    mutable std::shared_ptr<Vibrato> vibrato_;
    bool has_consonant_ = false;
    int status_ = kUnchecked;
    bool selected_ = false;
};

}  // namespace vynoa
