#include "works/bean/note/CurveContainer.h"

#include <QMutex>
#include <QtGlobal>

#include <algorithm>

namespace vynoa {
namespace {

// The block every unedited curve shares. `whole` holds one reference to it
// for as long as it is the current block, so a list that shares it always has
// company and copies itself before any write. A longer request replaces the
// block; lists on the old one keep it alive and own it once they are alone.
struct UneditedBlock {
    QMutex mutex;
    QList<float> whole;
    QTypedArrayData<float>* header = nullptr;
    float* values = nullptr;
    qsizetype size = 0;
};

UneditedBlock& Unedited() {
    static UneditedBlock block;
    return block;
}

}  // namespace

QList<float> CurveContainer::UneditedCurve(qsizetype size) {
    if (size <= 0) {
        return {};
    }
    UneditedBlock& block = Unedited();
    QMutexLocker lock(&block.mutex);
    if (block.size < size) {
        // Blocks grow in steps of 64K values (256 KB) at least, so a song
        // loaded pattern by pattern replaces its block only a few times.
        const qsizetype capacity = std::max(size, block.size + (qsizetype(1) << 16));
        const auto [header, values] = QTypedArrayData<float>::allocate(capacity);
        Q_CHECK_PTR(values);
        std::fill_n(values, capacity, kNotEdited);
        block.whole = QList<float>(QArrayDataPointer<float>(header, values, capacity));
        block.header = header;
        block.values = values;
        block.size = capacity;
    }
    // A list of the block's first `size` values: one more reference to the
    // same header, released by the list as any QList releases its data.
    block.header->ref();
    return QList<float>(QArrayDataPointer<float>(block.header, block.values, size));
}

bool CurveContainer::IsSharedUnedited(const QList<float>& curve) {
    if (curve.isEmpty()) {
        return false;
    }
    UneditedBlock& block = Unedited();
    QMutexLocker lock(&block.mutex);
    return curve.constData() == block.values && curve.size() <= block.size;
}

CurveContainer::CurveContainer(int size) {
    const int n = std::max(0, size);
    for (auto& curve : curve_lists_) {
        curve = UneditedCurve(n);
    }
}

CurveContainer::CurveContainer(const std::shared_ptr<CurveContainer>& other)
    : CurveContainer(other ? other->Size() : 0) {
    CopyFrom(other);
}

QList<float>& CurveContainer::GetCurve(int type) {
    Q_ASSERT(type >= kCurvePitch && type < kCurveCount);
    return curve_lists_[qBound(static_cast<int>(kCurvePitch), type, kCurveCount - 1)];
}

const QList<float>& CurveContainer::GetCurve(int type) const {
    Q_ASSERT(type >= kCurvePitch && type < kCurveCount);
    return curve_lists_[qBound(static_cast<int>(kCurvePitch), type, kCurveCount - 1)];
}

void CurveContainer::CopyFrom(const std::shared_ptr<CurveContainer>& other) {
    if (!other || other.get() == this) {
        return;
    }
    for (int type = 0; type < kCurveCount; ++type) {
        QList<float>& mine = curve_lists_[type];
        const QList<float>& theirs = other->curve_lists_[type];
        if (theirs.size() >= mine.size() && IsSharedUnedited(theirs)) {
            mine = UneditedCurve(mine.size());  // all -1: share rather than copy
            continue;
        }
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
    for (int type = 0; type < kCurveCount; ++type) {
        const QList<float>& curve = curve_lists_[type];
        if (IsSharedUnedited(curve)) {
            // Nobody edited it: the segment shares the unedited block too.
            segment->curve_lists_[type] = UneditedCurve(n);
            continue;
        }
        // A copy of its own (mid() may share the whole list, and a shared
        // live curve would reallocate on its owner's next write).
        const auto first = curve.constBegin() + start;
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
    for (int type = 0; type < kCurveCount; ++type) {
        const QList<float>& source = segment->curve_lists_[type];
        const int n = std::min(static_cast<int>(source.size()), size - start);
        if (IsSharedUnedited(source) && IsSharedUnedited(curve_lists_[type])) {
            // Unedited values over an unedited curve: it stays as it is,
            // sharing the block (a write would copy it first).
            if (type == kCurvePitch) {
                written = n;
            }
            continue;
        }
        std::copy_n(source.constBegin(), n, curve_lists_[type].begin() + start);
        if (type == kCurvePitch) {
            written = n;
        }
    }
    return written;
}

bool CurveContainer::operator==(const CurveContainer& other) const {
    return std::equal(std::begin(curve_lists_), std::end(curve_lists_), std::begin(other.curve_lists_));
}

}  // namespace vynoa
