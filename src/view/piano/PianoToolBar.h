#pragma once
// The row of controls above the piano roll (form PianoToolBar.ui), shown by
// the editor window as the piano dock's title bar. Left to right: the open
// track's solo switch; snapping, the grid division (a label whose click
// opens MenuSetAdsorb) and triplets; the pitch ("音高调节"), phoneme and
// parameter modes; the six edit tools; "颤音跟随" (shown with the vibrato
// tool); the button that maximises the dock.
//
// Snapping and triplets are written to the open work directly (no undo);
// the grid division is one undo step; the modes go to PianoState, the tools
// to the edit-tool palette (MenuEditObj: note tools outside pitch mode,
// pitch-line tools in it). Every key (backquote or middle dot, 1 to 6, T,
// Q, W, E, F1 to F6, bound from the key table EditorKeys) is a window-wide
// shortcut that clicks its button, so key and mouse take one road; while a
// text field of the editor has the focus the keys go to the field. UI
// thread only.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QShortcut;

namespace vynoa {

namespace Ui {
class PianoToolBar;
}

class PianoState;
class Track;
enum class EditorCommand;

class PianoToolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    // The grid divisions (cells per whole note) of the keys 1 to 6.
    static constexpr std::array<int, 6> kDivisions{4, 8, 16, 32, 64, 128};

    PianoToolBar(PianoState* state, QWidget* parent = nullptr);
    ~PianoToolBar() override;

    // Enabled exactly while a pattern is open; checked = its track's solo.
    void UpdateSoloButton();
    // "1/<division>", white with snapping on, 25 % white with it off.
    void UpdateSnapDisplay();
    // Checked and bold while the work's triplet flag is on.
    void UpdateTripletButton();
    // The tools of the current mode shown, the current one checked.
    void UpdateToolButtons();
    // One undo step "编辑分割" to `cells`; nothing for the current division,
    // a division not in kDivisions, or while a rendering pass reads the
    // model.
    void SelectDivision(int cells);
    // A choice of the division menu ("1/32"): its division selected.
    void SelectDivisionText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitTips();
    void InitModes();
    void InitSnap();
    void InitTools();
    // A window-wide shortcut on the command's keys of EditorKeys.
    QShortcut* AddShortcut(EditorCommand command);
    // The tool buttons' click: `tool` of the note kind outside pitch mode
    // (when `note_mode` allows it) or of the pitch kind in it (when
    // `pitch_mode` allows it); anything else changes nothing.
    void UseTool(int tool, bool note_mode, bool pitch_mode);
    void OnTrackSoloChanged(const std::shared_ptr<Track>& track);

    std::unique_ptr<Ui::PianoToolBar> ui;
    QPointer<PianoState> state;
};

}  // namespace vynoa
