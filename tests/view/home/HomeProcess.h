#pragma once
// What the home window's tests stand on, once per test binary: the process
// hub with the settings in a folder of the test's own, a recording network
// provider (crash-log uploads) and a stand-in works database (the recent
// works, the rows of files opened by path), and a recording stand-in of the
// application's start and end. Before each test function, Reset clears what
// one test leaves the next: the token refresh flag, the crash dump id and
// the recorded lifecycle calls.
//
//     test::HomeProcess home_;
//     void initTestCase() { home_.Start(); }
//     void tidyUpAtEnd() override { home_.End(); }
//     void init() { home_.Reset(); }
//
// UI thread.

#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "models/account/UserAccount.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "models/support/FakeWorksDatabase.h"
#include "models/support/RecordingUploadNet.h"
#include "view/common/QuietOffscreen.h"
#include "view/support/RecordingLifecycle.h"

namespace vynoa::test {

struct HomeProcess {
    QTemporaryDir settings_dir;
    RecordingUploadNet* net = nullptr;
    FakeWorksDatabase* database = nullptr;
    std::unique_ptr<RecordingLifecycle> lifecycle;

    void Start() {
        QuietOffscreenWarnings();
        QVERIFY(settings_dir.isValid());
        ModelProvider::GetInstance()->Init(
            {SettingsIn(settings_dir.path()), RecordingUploadNet::Entry(&net), FakeWorksDatabase::Entry(&database)});
        lifecycle = std::make_unique<RecordingLifecycle>();
    }

    void End() {
        lifecycle.reset();
        RecordingUploadNet::ReleaseProcessHub();
    }

    void Reset() {
        UserAccount::GetInstance()->SetRefreshingToken(false);
        ModelProvider::GetInstance()->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID, QString());
        lifecycle->Clear();
    }
};

}  // namespace vynoa::test
