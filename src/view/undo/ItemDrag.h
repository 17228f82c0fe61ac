#pragma once
// What the classified drags of the timeline items share (NoteDrag in the
// piano roll, PatternDrag in the track view): the grabbed model, the mode
// its item classified (past DragGesture::kArmed: the move or an edge), and
// the models whose items' edit copies the drag may write, the selection at
// its start and the grabbed one. Restored, the copies of those whose items
// still stand are dropped and the view repaints: the items show their
// models again.
//
// It keeps models, not items: an item may go while the drag runs (its
// pattern closed, an undo). `model_of` is the item's getter of its model.
// UI thread only.

#include <QList>

#include <functional>
#include <memory>
#include <utility>

#include "view/undo/EditGesture.h"

namespace vynoa {

template <typename Model, typename Item, auto model_of>
class ItemDrag : public EditGesture {
public:
    void Restore() final {
        for (const std::shared_ptr<Model>& model : std::as_const(touched)) {
            if (Item* item = FindItem(model)) {
                item->DropTempEdit();
            }
        }
        Repaint();
    }

protected:
    ItemDrag(const QList<Item*>& selected, std::shared_ptr<Model> grabbed_model, int mode)
        : grabbed(std::move(grabbed_model)), mode(mode) {
        for (const Item* item : selected) {
            touched.append(std::invoke(model_of, item));
        }
        if (!touched.contains(grabbed)) {
            touched.append(grabbed);
        }
    }

    // The item of `model` in the view now; null when it went.
    virtual Item* FindItem(const std::shared_ptr<Model>& model) const = 0;
    virtual void Repaint() = 0;

    const std::shared_ptr<Model> grabbed;
    const int mode;

private:
    QList<std::shared_ptr<Model>> touched;
};

}  // namespace vynoa
