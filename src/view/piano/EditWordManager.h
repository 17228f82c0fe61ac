#pragma once
// The lyric entry of the piano roll. While its edit mode is on, every note
// shows its pronunciation and a click on a lyric moves the editor there.
// One per process, UI thread only.

#include <QObject>

#include "models/module/ProcessSingleton.h"

namespace vynoa {

class EditWordManager : public QObject {
    Q_OBJECT
public:
    static EditWordManager* GetInstance() { return ProcessSingleton<EditWordManager>::Get(); }

    // Emits EditModeChanged only on a change.
    void SetEditMode(bool edit_mode);
    bool IsEditMode() const { return edit_mode; }

signals:
    void EditModeChanged(bool edit_mode);

private:
    friend class ProcessSingleton<EditWordManager>;
    EditWordManager() = default;

    bool edit_mode = false;
};

}  // namespace vynoa
