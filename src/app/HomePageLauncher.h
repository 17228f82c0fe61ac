#pragma once
// What start-up runs to show the first window. The home page is not built
// yet: until it is, the launcher shows a small placeholder window and does
// what the home page will do when it is shown: start the audio engine, then
// either report the failure in a box and quit, or send the launch event,
// clear the first-start flag and show the window. UI thread.

namespace vynoa {

void LaunchHomePage();

}  // namespace vynoa
