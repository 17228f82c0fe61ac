#pragma once
// The editor menu's doors to its application dialogs: "关于Vynoa 3",
// "偏好设置" and "用户反馈" call these (the menu bar holds them as
// replaceable functions). The preferences door opens nothing until its
// dialog exists. UI thread.

class QWidget;

namespace vynoa {

// The about dialog, shown without blocking (modal) over `window`.
void ShowAboutDialog(QWidget* window);
// The preferences dialog on its general tab, run modally over `window`.
void ShowPreferencesDialog(QWidget* window);
// The feedback dialog, run modally without a parent.
void ShowFeedbackDialog();

}  // namespace vynoa
