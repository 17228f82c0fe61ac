#pragma once
// The editor's doors to its application dialogs: the menu entries "关于Vynoa
// 3", "偏好设置" and "用户反馈" call the first three (the menu bar holds
// them as replaceable functions), and the audio engine's device-list change
// reaches the preferences dialog through the last two. UI thread.

class QWidget;

namespace vynoa {

// The about dialog, shown without blocking (modal) over `window`.
void ShowAboutDialog(QWidget* window);
// The preferences dialog on its general tab, run modally over `window`.
void ShowPreferencesDialog(QWidget* window);
// The feedback dialog, run modally without a parent.
void ShowFeedbackDialog();

// The preferences dialog on its audio tab, without a parent, opened without
// a nested event loop; its end tells the audio bridge
// (AudioBridge::SlDeviceDialogFinished), which opens no other meanwhile.
void OpenDeviceChangeDialog();
// Connects AudioBridge::SnOpenDeviceDialog to OpenDeviceChangeDialog; a
// second call adds nothing. Called once the audio engine runs.
void ConnectDeviceChangeDialog();

}  // namespace vynoa
