// Feeds arbitrary bytes to the user account as the server's login data.
// The account takes the data whole or not at all: a refused parse changes no
// field; an accepted one holds exactly the tokens of the data, and every
// picture it asks for is a file directly inside the avatar cache folder.
//
// Seed corpus: a few login replies, e.g.
//   mkdir -p corpus/login && echo '{"access_token":"a","refresh_token":"r","singers":[],"chatters":[{"c":{"name":"n","image":"https://x/../.."}}],"phone_number":"1","head_image_url":"https://h/"}' > corpus/login/one
//   build-fuzz/tools/fuzz/fuzz_login_data -max_total_time=180 corpus/login

#include "common/FileUtils.h"
#include "models/account/UserAccount.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerListCache.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

bool Accepted(const QJsonObject& data) {
    return data.contains(QLatin1String("singers")) &&
           !data.value(QLatin1String("access_token")).toString().isEmpty() &&
           !data.value(QLatin1String("refresh_token")).toString().isEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString cache_dir = [] {
        qInstallMessageHandler(DropMessage);
        return QDir(vynoa::FileUtils::GetHeadImgDir()).absolutePath();
    }();

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();

    // A hub without providers: settings writes and download requests reach nobody.
    vynoa::ModelProvider hub;
    vynoa::SingerListCache cache;
    vynoa::SingerCenter singers(&hub, &cache);
    vynoa::UserAccount account(&hub, &singers);
    account.SetRefreshToken(QStringLiteral("before"));
    QObject::connect(&hub, &vynoa::ModelProvider::SnReqDownloadFileByNet,
                     [](const QString&, const QString& path, vynoa::NetworkProvider::DOWNLOAD_TYPE, const QString&) {
                         if (QFileInfo(path).absolutePath() != cache_dir || QFileInfo(path).fileName().isEmpty() ||
                             QFileInfo(path).fileName() == QLatin1String("..")) {
                             std::abort();
                         }
                     });

    const bool accepted = account.ParseLoginData(text);
    if (accepted != Accepted(object)) {
        std::abort();
    }
    const QString expected =
        accepted ? object.value(QLatin1String("refresh_token")).toString() : QStringLiteral("before");
    if (account.GetRefreshToken() != expected) {
        std::abort();
    }
    if (!accepted && !account.GetChatterList().isEmpty()) {
        std::abort();
    }
    return 0;
}
