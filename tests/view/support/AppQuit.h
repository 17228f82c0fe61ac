#pragma once
// Ends a test binary the way the program ends: QTest's main never runs the
// application's event loop, so QCoreApplication::aboutToQuit (on which the
// process-wide widgets delete themselves) would never be emitted. Called
// last (cleanupTestCase), it runs the loop until a queued quit.

namespace vynoa::test {

// Runs QCoreApplication::exec until a queued quit: aboutToQuit is emitted.
void QuitApplicationLoop();
// Whether QuitApplicationLoop has run in this process.
bool ApplicationLoopEnded();

}  // namespace vynoa::test
