#pragma once
// The editor window lives until the program's exit sequence deletes it; a
// test that lets the home page open it deletes it itself, so the next test
// starts without one and nothing is left for the leak checker:
//
//     ~Home() { delete window_.data(); test::DeleteEditorWindows(); }
//
// UI thread.

namespace vynoa::test {

// Deletes every editor window (CreateMainWindow) among the top-level widgets.
void DeleteEditorWindows();

}  // namespace vynoa::test
