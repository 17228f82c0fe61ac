#include "view/support/ViewTestCase.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>

#include "models/ModelsTestSupport.h"
#include "models/account/AccountTokenStore.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioControl.h"
#include "models/module/ProcessSingleton.h"
#include "models/provider/ModelProvider.h"
#include "view/common/DialogFocusReturn.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/MenuEditObj.h"
#include "view/common/VnToast.h"
#include "view/piano/EditWordManager.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/undo/VNClipBoard.h"

namespace vynoa::test {

namespace {

// The toast may be a window's child: every widget is looked at.
bool ToastExists() {
    const QWidgetList widgets = QApplication::allWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(),
                       [](QWidget* widget) { return qobject_cast<VnToast*>(widget) != nullptr; });
}

bool HasProviders(ModelProvider& hub) {
    for (int id = ModelProvider::PROVIDER_WORK_RENDERING; id <= ModelProvider::PROVIDER_DATABASE; ++id) {
        if (hub.GetProvider(id)) {
            return true;
        }
    }
    return false;
}

}  // namespace

ViewTestCase::ViewTestCase() {
    KeyboardFocusStyle::Install();
    DialogFocusReturn::Install();
}

void EndLyricEdit() {
    EditWordManager* words = ProcessSingleton<EditWordManager>::Existing();
    if (words && words->IsEditMode()) {
        // An empty text commits nothing.
        words->Editor()->clear();
        words->SetEditMode(false);
    }
}

void ResetProcessState() {
    EndLyricEdit();
    if (ToastExists()) {
        ClearToasts();
    }
    if (AudioControl* control = ProcessSingleton<AudioControl>::Existing()) {
        if (!control->IsPassFinished()) {
            EndRenderingPass();
        }
        control->SetPlayState(false);
    }
    // Also without a login: a refused or half-done login leaves tokens.
    if (UserAccount* account = ProcessSingleton<UserAccount>::Existing()) {
        account->Logout();
        // The logout's clearing of the stored tokens runs on the token
        // thread, after any store an earlier login queued: done before the
        // next test reads the settings.
        AccountTokenStore::Flush();
    }
    if (MenuEditObj* palette = MenuEditObj::Existing()) {
        palette->ResetTools();
    }
    if (VNClipBoard* clipboard = ProcessSingleton<VNClipBoard>::Existing()) {
        if (clipboard->focus_type() != VNClipBoard::FocusType::None) {
            clipboard->set_focus_type(static_cast<int>(VNClipBoard::FocusType::None));
        }
        clipboard->ClearContent();
    }
    KeyboardFocusStyle::ForgetKeyboardUse();
}

void ViewTestCase::cleanup() {
    // The lyric editor sits in the test's scene: it ends while that lives.
    EndLyricEdit();
    tidyUp();
    ResetProcessState();
}

void ViewTestCase::cleanupTestCase() {
    ResetProcessState();
    tidyUpAtEnd();
    // As the program's end does: the account's calls on the token thread (the
    // logout just made) have run, and the settings are closed to it, before
    // the settings store goes. A call still running would reach the hub
    // while it is released, or after the process's statics are gone.
    const bool token_calls_ended = AccountTokenStore::FinishForExit(kViewWaitMs);
    if (ModelProvider* hub = ProcessSingleton<ModelProvider>::Existing(); hub && HasProviders(*hub)) {
        QVERIFY(ReleaseProviders(*hub));
    }
    if (!ApplicationLoopEnded()) {
        QuitApplicationLoop();
    }
    QVERIFY(token_calls_ended);
}

}  // namespace vynoa::test
