#pragma once
// The commit of one item's edit copy (a note, a pattern): each kind of
// change that differs from the model becomes its command under the step's
// parent, and with `set_text` the parent is named after the last such kind.
//
//     const CopyCommit commit(parent, set_text);
//     commit.Change(name != model_name, QStringLiteral("分片名称修改"), [&](QUndoCommand* under) {
//         auto* command = new PatternNameCmd(state, pattern, under);
//         ...
//     });

#include <QString>
#include <QUndoCommand>

namespace vynoa {

class CopyCommit {
public:
    CopyCommit(QUndoCommand* parent, bool set_text) : parent(parent), set_text(set_text) {}

    // When `differs`: names the parent `text` (with set_text) and has `make`
    // add the command under it.
    template <typename Make>
    void Change(bool differs, const QString& text, Make make) const {
        if (!differs) {
            return;
        }
        if (set_text) {
            parent->setText(text);
        }
        make(parent);
    }

private:
    QUndoCommand* parent;
    bool set_text;
};

}  // namespace vynoa
