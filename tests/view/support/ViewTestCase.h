#pragma once
// The base of every view test. Views share process-wide state: the toast,
// the editing gate a rendering pass closes, the play state, the account, the
// edit-tool palette, the clipboard, the lyric edit mode, whether the keyboard
// is in use, the provider hub and the application's loop. A test leaves any
// of them as it likes; the base puts them back after each test function
// (cleanup) and at the end (cleanupTestCase), so no test resets them by
// hand:
//
//     class TestTopBar : public test::ViewTestCase {
//         Q_OBJECT
//     protected:
//         void tidyUp() override { delete window_.data(); }   // the test's own, first
//     private slots:
//         void playShowsPause() { ... }
//     };
//
// A test class must not declare the slots cleanup() or cleanupTestCase()
// itself (they would hide the base's): its own tidying goes into tidyUp()
// and tidyUpAtEnd(). UI thread.

#include <QObject>

namespace vynoa::test {

class ViewTestCase : public QObject {
    Q_OBJECT
public:
    // Gives the application the program's style (KeyboardFocusStyle) and
    // the focus given back after dialogs (DialogFocusReturn), as start-up
    // does.
    ViewTestCase();

protected:
    // The test's own tidying after each test function, before the resets.
    virtual void tidyUp() {}
    // The test's own end (its widgets, its servers, its own hub), before the
    // resets of the end.
    virtual void tidyUpAtEnd() {}

private slots:
    // EndLyricEdit, tidyUp, then ResetProcessState.
    void cleanup();
    // ResetProcessState, tidyUpAtEnd, then as at the program's end: the
    // account's token calls finished (AccountTokenStore::FinishForExit), the
    // process hub's providers released and the application's loop ended
    // (aboutToQuit).
    void cleanupTestCase();
};

// Ends the piano roll's lyric edit mode without a commit (the editor's text
// cleared first) when it is on.
void EndLyricEdit();

// What the base does after each test function; only what exists is touched
// (nothing is created): the lyric edit mode ended (EndLyricEdit), the toasts
// on screen and waiting closed, the editing gate opened (the "pass prepared"
// reply when a pass holds it closed), the play state off, the account logged
// out (tokens and phone number cleared), every kind of the edit-tool palette
// back to its starting tool, the clipboard without focus and without copied
// material, the keyboard no longer counted as in use (buttons that windows
// open with the focus on show no frame until a key is pressed).
void ResetProcessState();

}  // namespace vynoa::test
