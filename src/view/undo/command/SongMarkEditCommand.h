#pragma once
// The base of the three song mark commands (key, time signature, tempo).
// The creator constructs one, takes Snapshot(true), edits the work's list of
// that kind directly, takes Snapshot(false) and pushes; redo and undo then
// replace the work's whole list with one snapshot and have the views re-read
// the work (AudioControl::StateChanged).
//
// Snapshots hold copies, never the work's own marks: lane drags and the
// toolbar change those in place, which must not reach a snapshot. The
// history text names the marks of the after-snapshot, e.g.
// "编辑拍号(4/4,3/4)"; a before-snapshot leaves the parentheses empty.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "models/works/WorkServices.h"
#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class Work;

// Emits AudioControl::StateChanged (kept out of this header).
void NotifySongMarksChanged();

template <typename Mark>
class SongMarkEditCommand : public VNUndoCmd {
public:
    // Copies the open work's marks into the before (true) or after (false)
    // snapshot and names the command after them. Once per snapshot: the
    // lists are appended to.
    void Snapshot(bool before_edit) {
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        if (!work) {
            return;
        }
        QList<std::shared_ptr<Mark>>& into = before_edit ? before : after;
        QStringList values;
        for (int i = 0; i < Count(*work); ++i) {
            const std::shared_ptr<Mark> mark = At(*work, i);
            into.append(std::make_shared<Mark>(*mark));
            if (!before_edit) {
                values.append(ValueText(*mark));
            }
        }
        setText(word + QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')'));
    }

    void redo() override {
        QUndoCommand::redo();
        Restore(after);
    }
    void undo() override {
        QUndoCommand::undo();
        Restore(before);
    }

protected:
    // `initial_text` names the command until the first snapshot; `word`
    // starts the snapshot texts.
    SongMarkEditCommand(QUndoCommand* parent, bool need_reset_ai, bool need_reset_play, const QString& initial_text,
                        QString word)
        : VNUndoCmd(parent, need_reset_ai, need_reset_play), word(std::move(word)) {
        setText(initial_text);
    }

    virtual int Count(const Work& work) const = 0;
    virtual std::shared_ptr<Mark> At(const Work& work, int index) const = 0;
    // One mark in the history text.
    virtual QString ValueText(const Mark& mark) const = 0;
    // Clears the work's list and adds `marks` (fresh copies, handed over);
    // the work refuses a second mark at one position and keeps its list
    // sorted.
    virtual void Replace(Work& work, const QList<std::shared_ptr<Mark>>& marks) const = 0;

private:
    void Restore(const QList<std::shared_ptr<Mark>>& snapshot) {
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        if (!work) {
            return;
        }
        // Copies again, so that later edits of the work leave the snapshot
        // as it was.
        QList<std::shared_ptr<Mark>> copies;
        copies.reserve(snapshot.size());
        for (const std::shared_ptr<Mark>& mark : snapshot) {
            copies.append(std::make_shared<Mark>(*mark));
        }
        Replace(*work, copies);
        NotifySongMarksChanged();
    }

    const QString word;
    QList<std::shared_ptr<Mark>> before;
    QList<std::shared_ptr<Mark>> after;
};

}  // namespace vynoa
