#pragma once
// What the tests that run the whole program in a child process of their own
// binary share. The child says its steps on standard output ("step ..."
// lines, flushed at once, read by the parent as they come), waits for a
// state by polling on the event loop and finds the editor window; the parent
// stores, in the child's profile, a user who logged in before:
//
//     test::StoreLoggedInUser(env);                      // the parent
//     (or test::ProgramEnvironment(dir.path(), rest.BaseUrl()) for all of it)
//     ...
//     test::WhenReady([] { return test::FindEditorWindow() != nullptr; },
//                     [] { test::SayStep("editor open"); });   // the child

#include <QApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <utility>

#include "common/Constants.h"
#include "models/crypto/CryptoUtils.h"
#include "support/ChildProcess.h"
#include "view/create/CreateMainWindow.h"

namespace vynoa::test {

inline void SayStep(const QString& line) {
    std::fprintf(stdout, "step %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Polls `ready` every 50 ms on the event loop, then runs `then` once.
inline void WhenReady(std::function<bool()> ready, std::function<void()> then) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ready = std::move(ready), then = std::move(then)] {
        if (ready()) {
            poll->deleteLater();
            then();
        }
    });
    poll->start(50);
}

inline CreateMainWindow* FindEditorWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* editor = qobject_cast<CreateMainWindow*>(widget)) {
            return editor;
        }
    }
    return nullptr;
}

// A user who logged in before (the tokens in the settings file: no secret
// service in a test's profile) and silenced the creation notice; usage
// events go to this machine, where nothing listens. `env` is the child's
// (its XDG_DATA_HOME names the data folder).
inline void StoreLoggedInUser(const QProcessEnvironment& env) {
    QSettings settings(env.value(QStringLiteral("XDG_DATA_HOME")) +
                           QStringLiteral("/Kestrine/Vynoa3/Config/setting.ini"),
                       QSettings::IniFormat);
    settings.setValue("account/account_access_token", CryptoUtils::EncryptString("access", AES_KEY));
    settings.setValue("account/account_refresh_token", CryptoUtils::EncryptString("refresh", AES_KEY));
    settings.setValue("account/account_user_phone_num", "13800000000");
    settings.setValue("account/account_is_have_show_create_agreement1", true);
    settings.setValue("app_setting/app_setting_report_dsn",
                      QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:9/9"));
}

// The environment of a child that runs the whole program with its profile
// below `root`: folders of its own (IsolatedEnvironment), no desktop tools on
// its path (the cache updaters, started detached, would still write in the
// profile when it is removed), the REST stand-in at `rest_base_url` and a
// user who logged in before.
inline QProcessEnvironment ProgramEnvironment(const QString& root, const QString& rest_base_url) {
    QProcessEnvironment env = IsolatedEnvironment(root);
    QDir(root).mkpath(QStringLiteral("bin"));
    env.insert(QStringLiteral("PATH"), QDir(root).filePath(QStringLiteral("bin")));
    env.insert(QStringLiteral("VYNOA_SERVER_BASE_URL"), rest_base_url);
    env.insert(QStringLiteral("VYNOA_MUSIC_API_BASE_URL"), rest_base_url);
    StoreLoggedInUser(env);
    return env;
}

}  // namespace vynoa::test
