#pragma once
// The user's pitch, power and volume curves of a singing pattern: three float
// curves of equal length, one value per tick. -1.0 means "not edited".

#include <QList>

#include <memory>

namespace vynoa {

// The curves of a singing pattern, by their index in a CurveContainer; also
// the kinds of the predicted parameter results (pitch and power), of the
// parameter panels and of the curve edit command.
enum CurveType : int {
    kCurvePitch = 0,
    kCurvePower = 1,
    kCurveVolume = 2,
    kCurveCount = 3,
};

// A plain value (copyable). A pattern's container is edited on the UI thread;
// the rendering thread works on copies (SingPattern::TakeRenderSnapshot).
class CurveContainer {
public:
    static constexpr float kNotEdited = -1.0f;

    CurveContainer() = default;
    // Three curves of `size` entries, every entry -1.0 (UneditedCurve).
    explicit CurveContainer(int size);
    // Curves of the size of other's pitch curve, holding other's values; a
    // null other gives an empty container.
    explicit CurveContainer(const std::shared_ptr<CurveContainer>& other);

    // Curve 0 pitch, 1 power, 2 volume. An out-of-range type is a programming
    // error (asserted) and is clamped into 0..2.
    QList<float>& GetCurve(int type);
    const QList<float>& GetCurve(int type) const;

    // Number of entries (that of the pitch curve).
    int Size() const { return static_cast<int>(curve_lists_[kCurvePitch].size()); }
    bool IsEmpty() const { return curve_lists_[kCurvePitch].isEmpty(); }

    // Copies, per curve, as many leading values of other's curve as this
    // container holds; when other is shorter only its values are copied and
    // the rest stays as it is.
    void CopyFrom(const std::shared_ptr<CurveContainer>& other);
    // Resizes all three curves; entries beyond size are dropped, new entries
    // take `fill`.
    void Resize(int size, float fill = 0.0f);
    // A new container with `length` values of each curve from `start`, cut at
    // the end of this container; null when this container is empty or start
    // lies outside it. An unedited curve's segment shares the unedited block
    // (UneditedCurve).
    std::shared_ptr<CurveContainer> GetSegment(int start, int length) const;
    // Writes the segment's curves from `start`, cut at this container's end,
    // and returns the number of ticks written; 0 (and no change) for an empty
    // container, an empty or null segment, or a start outside this container.
    // An unedited curve written with a segment of the unedited block stays
    // on the block (the values are the same): a move of notes over curves
    // nobody edited copies none.
    int SetSegment(const std::shared_ptr<CurveContainer>& segment, int start);

    bool operator==(const CurveContainer& other) const;

    // `size` entries of -1.0. Every such list shares one read-only block of
    // the program's (as long as the longest asked for), so a song's curves
    // that nobody edited take no memory of their own; the first write to a
    // list copies it, as for any shared QList.
    static QList<float> UneditedCurve(qsizetype size);
    // True while `curve` still shares that block: it holds only -1.0, and no
    // writer can change it without copying it first.
    static bool IsSharedUnedited(const QList<float>& curve);

private:
    QList<float> curve_lists_[kCurveCount];
};

}  // namespace vynoa
