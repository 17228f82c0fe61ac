#include "works/bean/note/CurveContainer.h"

#include <QtGlobal>

#include <algorithm>

namespace vynoa {

CurveContainer::CurveContainer(int size) {
    const int n = std::max(0, size);
    for (auto& curve : curve_lists_) {
        curve = QList<float>(n, kNotEdited);
    }
}

CurveContainer::CurveContainer(const std::shared_ptr<CurveContainer>& other)
    : CurveContainer(other ? other->Size() : 0) {
    CopyFrom(other);
}

QList<float>& CurveContainer::GetCurve(int type) {
    Q_ASSERT(type >= kPitch && type < kCount);
    return curve_lists_[qBound(static_cast<int>(kPitch), type, kCount - 1)];
}

const QList<float>& CurveContainer::GetCurve(int type) const {
    Q_ASSERT(type >= kPitch && type < kCount);
    return curve_lists_[qBound(static_cast<int>(kPitch), type, kCount - 1)];
}

void CurveContainer::CopyFrom(const std::shared_ptr<CurveContainer>& other) {
    if (!other || other.get() == this) {
        return;
    }
    for (int type = 0; type < kCount; ++type) {
        QList<float>& mine = curve_lists_[type];
        const QList<float>& theirs = other->curve_lists_[type];
        const qsizetype n = std::min(mine.size(), theirs.size());
        std::copy_n(theirs.constBegin(), n, mine.begin());
    }
}

void CurveContainer::Resize(int size, float fill) {
    const qsizetype n = std::max(0, size);
    for (auto& curve : curve_lists_) {
        const qsizetype old = curve.size();
        curve.resize(n);
        for (qsizetype i = old; i < n; ++i) {
            curve[i] = fill;
        }
    }
}

std::shared_ptr<CurveContainer> CurveContainer::GetSegment(int start, int length) const {
    const int size = Size();
    if (size == 0 || start < 0 || start >= size) {
        return nullptr;
    }
    const int n = std::max(0, std::min(length, size - start));
    auto segment = std::make_shared<CurveContainer>();
    for (int type = 0; type < kCount; ++type) {
        // A copy of its own (mid() may share the whole list, and a shared
        // live curve would reallocate on its owner's next write).
        const auto first = curve_lists_[type].constBegin() + start;
        segment->curve_lists_[type] = QList<float>(first, first + n);
    }
    return segment;
}

int CurveContainer::SetSegment(const std::shared_ptr<CurveContainer>& segment, int start) {
    const int size = Size();
    if (size == 0 || !segment || segment->IsEmpty() || start < 0 || start >= size) {
        return 0;
    }
    int written = 0;
    for (int type = 0; type < kCount; ++type) {
        const QList<float>& source = segment->curve_lists_[type];
        const int n = std::min(static_cast<int>(source.size()), size - start);
        std::copy_n(source.constBegin(), n, curve_lists_[type].begin() + start);
        if (type == kPitch) {
            written = n;
        }
    }
    return written;
}

bool CurveContainer::operator==(const CurveContainer& other) const {
    return std::equal(std::begin(curve_lists_), std::end(curve_lists_), std::begin(other.curve_lists_));
}

}  // namespace vynoa
