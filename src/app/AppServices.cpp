/*
 * Routes start-up and quit calls through one table of functions held for the whole process. Each
 * static call looks up its member in that table at the moment of the call, so Install and Restore
 * take effect from the next call on. Defaults builds the table that reaches the real subsystems,
 * and Install completes a partial table from it, so that no member is left empty. A new member
 * needs its forwarding call, its default and its line in Install.
 */
#include "app/AppServices.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <utility>

#include "app/HomePageLauncher.h"
#include "models/account/AccountTokenStore.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioImporter.h"
#include "models/diagnostics/CrashHandler.h"
#include "models/diagnostics/SentryCenter.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/module/ProcessSingleton.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "models/works/UnsavedWorkKeeper.h"
#include "models/works/UserWorkCenter.h"
#include "util/pinyin/phone_map.h"
#include "util/pinyin/pinyin_util.h"
#include "view/common/VnToast.h"

namespace vynoa {

namespace {

// Made from the defaults on first use, so the calls work without any Install. Returned by
// reference because Install and Restore assign to it.
AppServices::Functions& Current() {
    static AppServices::Functions functions = AppServices::Defaults();
    return functions;
}

void StartLoadingTables() {
    StartLoadingPhoneTables();
    StartLoadingPinyinDictionary();
}

void LoadDictionariesFromResources() {
    // Each read on a worker; whoever needs a table first waits for the whole
    // of it. The loaders log their own failures; the program goes on without
    // the tables (lyrics then give no phones). The reads start on the event
    // loop's first turn, once the home window is on screen: nothing reads a
    // table before then, and the first window does not share the processor
    // with them.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // With the application as context, the timer is dropped if the application goes before the
        // loop's first turn.
        QTimer::singleShot(0, app, &StartLoadingTables);
    } else {
        // Without an application object there is no event loop to wait for, so the loading starts
        // within this call.
        StartLoadingTables();
    }
}

// An empty std::function tests false and would throw std::bad_function_call when called; filling
// it here lets the static calls go without a check.
template <class Function>
void FillEmpty(Function& member, const Function& fallback) {
    if (!member) {
        member = fallback;
    }
}

}  // namespace

void AppServices::CreateToast() {
    Current().create_toast();
}

void AppServices::CloseToast() {
    Current().close_toast();
}

void AppServices::InitProviders() {
    Current().init_providers();
}

void AppServices::TakePendingCrash() {
    Current().take_pending_crash();
}

void AppServices::InstallCrashHandler() {
    Current().install_crash_handler();
}

void AppServices::PostReportEvent(const ReportEvent& event) {
    Current().post_report_event(event);
}

void AppServices::HoldReportSending() {
    Current().hold_report_sending();
}

bool AppServices::FinishReportQueue(int wait_ms) {
    return Current().finish_report_queue(wait_ms);
}

void AppServices::OpenFirstWork() {
    Current().open_first_work();
}

void AppServices::LoadDictionaries() {
    Current().load_dictionaries();
}

void AppServices::ShowHomePage() {
    Current().show_home_page();
}

bool AppServices::StartAudioEngine() {
    return Current().start_audio_engine();
}

void AppServices::ReleaseAudioEngine() {
    Current().release_audio_engine();
}

bool AppServices::StopAudioImports(int wait_ms) {
    return Current().stop_audio_imports(wait_ms);
}

bool AppServices::FinishTokenCalls(int wait_ms) {
    return Current().finish_token_calls(wait_ms);
}

bool AppServices::BackUpOpenWork(int wait_ms) {
    return Current().back_up_open_work(wait_ms);
}

// Returns a new table on each call. Building it starts no subsystem: the lambdas capture nothing
// and ask for their singletons only when they are called.
AppServices::Functions AppServices::Defaults() {
    Functions functions;
    functions.create_toast = [] { VnToast::GetInstance(); };
    functions.close_toast = [] { VnToast::GetInstance()->CloseToast(); };
    functions.init_providers = [] { ModelProvider::GetInstance()->Init(); };
    functions.take_pending_crash = [] {
        CrashHandler::TakePendingCrash();
        // Edits the last runs ended with, unanswered: the recovery offers.
        UnsavedWorkKeeper::GetInstance()->TakePending(ModelProvider::GetInstance());
        // Copies of the settings a write cut short by a kill left.
        if (LocalProvider* settings = ModelProvider::GetInstance()->GetLocalProvider()) {
            settings->RemoveLeftovers();
        }
    };
    functions.install_crash_handler = [] { CrashHandler::Install(); };
    functions.post_report_event = [](const ReportEvent& event) {
        // Compared with TRACK_NONE, which is -1, because 0 is a real id: a usage event with
        // TRACK_LAUNCH takes the constructor with the id, while KIND_INIT with the default id
        // takes the one without.
        SentryEvent record = event.tracking_id == ReportEvent::TRACK_NONE ? SentryEvent(event.kind)
                                                                          : SentryEvent(event.kind, event.tracking_id);
        for (auto it = event.extras.cbegin(); it != event.extras.cend(); ++it) {
            record.AddExtra(it.key(), it.value());
        }
        SentryCenter::GetInstance()->PostEvent(record);
    };
    // Only a queue that exists: the end makes none.
    functions.hold_report_sending = [] {
        if (SentryCenter* queue = ProcessSingleton<SentryCenter>::Existing()) {
            queue->HoldSending();
        }
    };
    functions.finish_report_queue = [](int wait_ms) {
        SentryCenter* queue = ProcessSingleton<SentryCenter>::Existing();
        // With no queue there is nothing to wait for, which counts as finished.
        return !queue || queue->FinishForExit(wait_ms);
    };
    functions.open_first_work = [] {
        UserWorkCenter::GetInstance()->OpenWork(UserWorkCenter::NEW_WORK, -1, QString());
    };
    functions.load_dictionaries = &LoadDictionariesFromResources;
    functions.show_home_page = &LaunchHomePage;
    functions.start_audio_engine = [] { return AudioBridge::GetInstance()->InitAudioEngine(); };
    functions.release_audio_engine = [] { AudioBridge::GetInstance()->ReleaseAudioEngine(); };
    functions.stop_audio_imports = [](int wait_ms) { return AudioImporter::GetInstance()->CancelAndWait(wait_ms); };
    functions.finish_token_calls = &AccountTokenStore::FinishForExit;
    functions.back_up_open_work = [](int wait_ms) { return UserWorkCenter::GetInstance()->BackUpCurrentWorkNow(wait_ms); };
    return functions;
}

// Gaps are filled from the program's defaults, not from what was installed before, so installs
// don't add up: installing only create_toast and then only close_toast leaves create_toast at its
// default. To change one member and keep the others, start from Installed().
void AppServices::Install(Functions functions) {
    const Functions defaults = Defaults();
    FillEmpty(functions.create_toast, defaults.create_toast);
    FillEmpty(functions.close_toast, defaults.close_toast);
    FillEmpty(functions.init_providers, defaults.init_providers);
    FillEmpty(functions.take_pending_crash, defaults.take_pending_crash);
    FillEmpty(functions.install_crash_handler, defaults.install_crash_handler);
    FillEmpty(functions.post_report_event, defaults.post_report_event);
    FillEmpty(functions.hold_report_sending, defaults.hold_report_sending);
    FillEmpty(functions.finish_report_queue, defaults.finish_report_queue);
    FillEmpty(functions.open_first_work, defaults.open_first_work);
    FillEmpty(functions.load_dictionaries, defaults.load_dictionaries);
    FillEmpty(functions.show_home_page, defaults.show_home_page);
    FillEmpty(functions.start_audio_engine, defaults.start_audio_engine);
    FillEmpty(functions.release_audio_engine, defaults.release_audio_engine);
    FillEmpty(functions.stop_audio_imports, defaults.stop_audio_imports);
    FillEmpty(functions.finish_token_calls, defaults.finish_token_calls);
    FillEmpty(functions.back_up_open_work, defaults.back_up_open_work);
    // The table is replaced only once it is complete. An installed function must not call Install
    // or Restore itself, as the assignment would destroy it while it runs.
    Current() = std::move(functions);
}

void AppServices::Restore() {
    Current() = Defaults();
}

// Returns a copy: changing it has no effect until it is passed to Install, so a caller can keep it
// and put it back later.
AppServices::Functions AppServices::Installed() {
    return Current();
}

}  // namespace vynoa
