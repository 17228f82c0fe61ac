// Entry point. The start-up sequence grows here as its pieces arrive: the
// provider hub and its threads, the lyric tables, the audio engine inside
// Qt's event loop, and a window; the quit sequence releases them in reverse.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>

#include "audio/AudioApi.h"
#include "common/FileUtils.h"
#include "models/audio/JuceMessagePump.h"
#include "models/diagnostics/CrashHandler.h"
#include "models/diagnostics/SentryCenter.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/provider/ModelProvider.h"
#include "util/pinyin/phone_map.h"
#include "util/pinyin/pinyin_util.h"
#include "view/common/ScreenUtil.h"

namespace {

void LoadLyricTables() {
    QFile phone_map(QStringLiteral(":/dict/sr_phone2tts.xml"));
    vynoa::LoadPhoneMap(&phone_map);
    QFile phone_set(QStringLiteral(":/dict/phone_set.xml"));
    vynoa::LoadPhoneSet(&phone_set);
    vynoa::LoadPinyinDictionary();
}

void Release() {
    vynoa::SentryCenter::GetInstance()->PostEvent(vynoa::SentryEvent(vynoa::SentryEvent::KIND_CLOSE));
    vynoa::ModelProvider::GetInstance()->SlRelease();
    audio::destroy();
    vynoa::JuceMessagePump::GetInstance()->Stop();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrine"));
    QCoreApplication::setApplicationName(QStringLiteral("Vynoa3"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1.4"));
    // Early, so that a crash anywhere later leaves a dump in the data folder.
    vynoa::CrashHandler::Install();

    vynoa::ModelProvider::GetInstance()->Init();
    // A crash of the previous run becomes the settings the crash-log upload
    // reads; then the report queue opens (it reads its settings too).
    vynoa::CrashHandler::TakePendingCrash();
    vynoa::SentryCenter::GetInstance()->PostEvent(vynoa::SentryEvent(vynoa::SentryEvent::KIND_INIT));
    LoadLyricTables();

    vynoa::JuceMessagePump::GetInstance()->Start();
    if (!audio::create() || !audio::start()) {
        QMessageBox::warning(nullptr, QStringLiteral("错误信息"),
                             QStringLiteral("加载AudioSdk失败，请联系客服人员"));
        Release();
        return 0;
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &Release);

    QLabel window(QStringLiteral("Vynoa 3.1.4\n%1\n%2")
                      .arg(vynoa::FileUtils::GetAppDataDir(),
                           QString::fromStdString(audio::getCurrentAudioDeviceName())));
    window.setAlignment(Qt::AlignCenter);
    window.resize(640, 400);
    vynoa::ScreenUtil::GetInstance()->SetAnchorWidget(&window);
    window.show();
    return app.exec();
}
