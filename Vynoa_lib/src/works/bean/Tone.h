#pragma once
// A key mark starting at a bar index; the key name (such as "C大调") is shown
// as it is and never interpreted by the model.

#include <QString>

namespace vynoa {

// Edited on the UI thread only.
class Tone {
public:
    Tone(int bar, QString key) : bar_(bar), key_(std::move(key)) {}

    int GetBar() const { return bar_; }
    // For the key lane's drag; call Work::SortTones afterwards.
    void SetBar(int bar) { bar_ = bar; }
    const QString& GetKey() const { return key_; }
    void SetKey(QString key) { key_ = std::move(key); }

private:
    int bar_;
    QString key_;
};

}  // namespace vynoa
