#pragma once
// The editor menu's doors to dialogs that are not built yet: "关于Vynoa 3",
// "偏好设置" and "用户反馈" call these, and each opens nothing until its
// dialog exists. Keeping the calls here lets the dialogs arrive without the
// menu bar changing. UI thread.

class QWidget;

namespace vynoa {

// The about dialog, shown without blocking over `window`.
void ShowAboutDialog(QWidget* window);
// The preferences dialog on its general tab, run modally over `window`.
void ShowPreferencesDialog(QWidget* window);
// The feedback dialog, run modally without a parent.
void ShowFeedbackDialog();

}  // namespace vynoa
