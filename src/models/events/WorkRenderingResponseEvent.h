#pragma once
// A reply from the rendering threads, carried by value through
// ModelProvider::SnRepRenderingByWorkRendering. Types: 0 pass started,
// 1 pass prepared, 2 interrupted by the user, 3 released, 4 singing fragment
// done, 5 parameter fragment done (both with pattern key and fragment hash in
// the user data), 6 all singing done, 7 all parameter work done, 8 failed
// (user text), 9 service failure notice (code, user text). Holds no shared
// mutable state: copies may live on any thread.

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include "works/bean/PatternID.h"

namespace vynoa {

class WorkRenderingResponseEvent {
public:
    enum Type : int {
        kPassStarted = 0,
        kPassEnded = 1,
        kInterrupted = 2,
        kReleased = 3,
        kSingingFragmentDone = 4,
        kParameterFragmentDone = 5,
        kAllSingingDone = 6,
        kAllParameterDone = 7,
        kFailed = 8,
        kFailureNotice = 9,
    };

    explicit WorkRenderingResponseEvent(int type) : type_(type) {}

    void SetCode(int code) { code_ = code; }
    void SetPatternKey(const PatternID& key) { pattern_key_ = key; }
    void SetUserData(quint64 data) { user_data_ = data; }
    void SetUserText(const QString& text) { user_text_ = text; }

    int GetType() const { return type_; }
    int GetCode() const { return code_; }
    const PatternID& GetPatternKey() const { return pattern_key_; }
    quint64 GetUserData() const { return user_data_; }
    const QString& GetUserText() const { return user_text_; }

private:
    int type_;
    int code_ = 0;
    PatternID pattern_key_;  // identities 0, audio ids -1 until set
    quint64 user_data_ = 0;
    QString user_text_;
};

}  // namespace vynoa

Q_DECLARE_METATYPE(vynoa::WorkRenderingResponseEvent)
