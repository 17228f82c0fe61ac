#pragma once
// The top toolbar's presenter. It relays the transport's position and state
// changes to the read-outs, keeps the open work's rendering marks in step
// with the rendering replies (a rendered singing fragment is marked done and
// its consonant lengths copied into the notes) and asks the view to start,
// hold or pause the engine, or to report a failed rendering. UI thread only:
// the transport emits from the UI thread, the replies arrive queued.
//
// It also decides the toolbar's edits of the song's tempo, time signature
// and key. The toolbar edits only the first mark of a kind, and only while
// the song has exactly one of that kind (further marks are edited in the
// song lanes); each change is one song mark command on the undo stack, and
// a value equal to the present one pushes nothing.

#include "view/create/TopBarContract.h"

namespace vynoa {

class Work;
class WorkRenderingResponseEvent;

class TopBarPresenter : public TopBarContract::PresenterInterface {
    Q_OBJECT
public:
    explicit TopBarPresenter(TopBarContract::ViewInterface* view);

    void InitSn() override;

    // One rendering reply: 1 -> CheckStartPlay; 4 -> the fragment marked
    // done (when its pattern still exists), then CheckCanPlay; 5 -> the
    // consonant lengths; 8 -> ForcePausePlay and the error toast; others
    // are ignored.
    void HandleRenderingReply(const WorkRenderingResponseEvent& event);

    // ---- The song fields ----
    // A committed tempo field: the text as a number (0 when it is none)
    // clamped to 30..400 BPM; nothing while the song has several tempos.
    void CommitBpm(const QString& text);
    // The read-only tempo field was clicked: why it cannot be edited.
    void RefuseBpmEdit();
    // Why the tempo field cannot be edited while the song has several tempo
    // marks: its toast and its tool tip.
    static QString SeveralTemposText();
    // "numerator/denominator": the numerator clamped to 1..32, a
    // denominator other than 1, 2, 4, 8 or 16 replaced by 4 (with one toast
    // naming what changed); the field then shows the signature in force.
    void SetBeat(const QString& text);
    // The time-signature or key field was clicked: its menu, or a toast
    // when the song has several marks of that kind.
    void RequestBeatMenu();
    void RequestToneMenu();
    // A key name chosen from the key menu.
    void SetTone(const QString& key);

private:
    // The view's menu for a kind of mark (`count` of them in the open work)
    // when the song has exactly one, the toast `several` when it has more.
    void OfferMarkMenu(int (Work::*count)() const, void (TopBarContract::ViewInterface::*show)(),
                       const QString& several);

    TopBarContract::ViewInterface* view;
};

}  // namespace vynoa
