#include "view/piano/CurveStrokeRecord.h"

#include <algorithm>
#include <utility>

#include "view/undo/command/params/CurveEditCommand.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

namespace {

const QList<float>& LiveCurve(const SingPattern& pattern, int type) {
    return pattern.GetCurves()->GetCurve(type);
}

}  // namespace

void CurveStrokeRecord::Begin(std::shared_ptr<SingPattern> stroked, int curve_type, int index) {
    pattern = std::move(stroked);
    type = curve_type;
    before.clear();
    if (!pattern) {
        return;
    }
    const QList<float>& curve = LiveCurve(*pattern, type);
    first = std::clamp(index, 0, std::max(0, static_cast<int>(curve.size()) - 1));
    if (!curve.isEmpty()) {
        before.append(curve.at(first));
    }
}

void CurveStrokeRecord::Cover(int lo, int hi) {
    if (!pattern) {
        return;
    }
    const QList<float>& curve = LiveCurve(*pattern, type);
    const int size = static_cast<int>(curve.size());
    lo = std::max(lo, 0);
    hi = std::min(hi, size - 1);
    if (lo > hi || before.isEmpty()) {
        return;
    }
    const int last = first + static_cast<int>(before.size()) - 1;
    if (lo < first) {
        // Grown at the front: QList keeps room there, so a stroke that
        // widens to the left costs what it adds, as one to the right does.
        const int added = first - lo;
        before.insert(0, added, 0.0f);
        std::copy_n(curve.constBegin() + lo, added, before.begin());
        first = lo;
    }
    if (hi > last) {
        before.append(QList<float>(curve.constBegin() + last + 1, curve.constBegin() + hi + 1));
    }
}

QList<float> CurveStrokeRecord::Now() const {
    if (!pattern || before.isEmpty()) {
        return {};
    }
    // A copy of the stretch alone (mid() of the whole curve would share it,
    // and the live curve would then copy itself at its next write).
    const auto from = LiveCurve(*pattern, type).constBegin() + first;
    return QList<float>(from, from + before.size());
}

bool CurveStrokeRecord::AddCommand(CurveView* view, QUndoCommand* parent, bool shown) const {
    if (!pattern || before.isEmpty()) {
        return false;
    }
    auto* command = new CurveEditCommand(view, pattern, first, type, before, Now(), parent);
    if (shown) {
        command->SetShownByEditor();
    }
    return true;
}

bool CurveStrokeRecord::Restore() {
    const QList<float> now = Now();
    const std::shared_ptr<SingPattern> stroked = pattern;
    const QList<float> old_values = before;
    Close();
    if (!stroked || now == old_values) {
        return false;
    }
    stroked->SetCurveValues(type, first, old_values);
    return true;
}

void CurveStrokeRecord::Close() {
    pattern = nullptr;
    before = QList<float>();
}

}  // namespace vynoa
