// The HTTP client's overhead, against the fake REST server on loopback:
//  - 1,000 small GETs one after the other, through Kavu and through a network
//    provider operation (hub request, network thread, common headers, reply
//    parsed, hub reply), against a plain QNetworkAccessManager loop
//    (goal: <= 1.3x);
//  - a 200 MB download through the resumable downloader (probe, partial
//    file, rename) against a plain QNetworkAccessManager download into a file
//    (goal: <= 1.2x).
// Run: build/bench/network/bench_network
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <cstdio>

#include "FakeRestServer.h"
#include "RatioReporter.h"
#include "common/Constants.h"
#include "models/kavu/HttpClient.h"
#include "models/kavu/HttpRequest.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"

using namespace vynoa;

namespace {

constexpr int kGets = 1000;
constexpr qint64 kDownloadBytes = 200LL * 1024 * 1024;

fake::FakeRestServer* g_server = nullptr;
QTemporaryDir* g_dir = nullptr;

QString Url(const QString& path) {
    return g_server->BaseUrl() + path;
}

// Runs the event loop until `done` holds.
template <class Done>
void Spin(const Done& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void BM_PlainGets(benchmark::State& state) {
    QNetworkAccessManager manager;
    const QNetworkRequest request(QUrl(Url(QStringLiteral("/admin/user/singer"))));
    for (auto _ : state) {
        for (int i = 0; i < kGets; ++i) {
            QNetworkReply* reply = manager.get(request);
            bool done = false;
            QObject::connect(reply, &QNetworkReply::finished, [&] {
                benchmark::DoNotOptimize(reply->readAll());
                reply->deleteLater();
                done = true;
            });
            Spin([&] { return done; });
        }
    }
}
BENCHMARK(BM_PlainGets)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_KavuGets(benchmark::State& state) {
    Kavu::HttpClient client;
    const QString url = Url(QStringLiteral("/admin/user/singer"));
    for (auto _ : state) {
        for (int i = 0; i < kGets; ++i) {
            bool done = false;
            client.get(url)
                .onSuccess(Kavu::HandlerBytes([&](QByteArray body) {
                    benchmark::DoNotOptimize(body);
                    done = true;
                }))
                .exec();
            Spin([&] { return done; });
        }
    }
}
BENCHMARK(BM_KavuGets)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ProviderGets(benchmark::State& state) {
    ModelProvider* hub = ModelProvider::GetInstance();
    int answered = 0;
    QObject context;
    QObject::connect(hub, &ModelProvider::SnRepInternalRenderingServerSuccessByNet, &context,
                     [&](QList<std::shared_ptr<DebugServerInfo>>) { ++answered; });
    QObject::connect(hub, &ModelProvider::SnRepInternalRenderingServerFailByNet, &context, [&](QString) {
        std::fprintf(stderr, "provider operation failed\n");
        ++answered;
    });
    for (auto _ : state) {
        for (int i = 0; i < kGets; ++i) {
            const int before = answered;
            emit hub->SnReqInternalRenderingServerByNet();
            Spin([&] { return answered > before; });
        }
    }
}
BENCHMARK(BM_ProviderGets)->Unit(benchmark::kMillisecond)->MinTime(3);

QString DownloadUrl() {
    return Url(QStringLiteral("/files/big.bin?size=%1").arg(kDownloadBytes));
}

void RemoveDownload(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".part"));
}

void BM_PlainDownload(benchmark::State& state) {
    QNetworkAccessManager manager;
    const QString path = g_dir->filePath(QStringLiteral("plain.bin"));
    for (auto _ : state) {
        RemoveDownload(path);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write");
            return;
        }
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(DownloadUrl())));
        bool done = false;
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
        QObject::connect(reply, &QNetworkReply::finished, [&] {
            file.write(reply->readAll());
            file.close();
            reply->deleteLater();
            done = true;
        });
        Spin([&] { return done; });
        if (QFile(path).size() != kDownloadBytes) {
            state.SkipWithError("short download");
        }
    }
    RemoveDownload(path);
}
BENCHMARK(BM_PlainDownload)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_DownloaderDownload(benchmark::State& state) {
    Kavu::HttpClient client;
    const QString path = g_dir->filePath(QStringLiteral("kavu.bin"));
    for (auto _ : state) {
        RemoveDownload(path);
        bool done = false;
        client.get(DownloadUrl())
            .download(path)
            .onSuccess(Kavu::HandlerReply([&](QNetworkReply* reply) {
                if (reply) {
                    reply->deleteLater();
                }
                done = true;
            }))
            .bind(Kavu::HandleDownloadFileError, QVariant::fromValue(Kavu::HandlerString([&](QString) {
                      done = true;
                  })))
            .exec();
        Spin([&] { return done; });
        if (QFile(path).size() != kDownloadBytes) {
            state.SkipWithError("download failed");
        }
    }
    RemoveDownload(path);
}
BENCHMARK(BM_DownloaderDownload)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // As in the program: the default category's output is off.
    QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, false);
    QTemporaryDir dir;
    fake::FakeRestServer server;
    if (!dir.isValid() || !server.Start()) {
        std::fprintf(stderr, "cannot start fake_rest_server\n");
        return 1;
    }
    g_server = &server;
    g_dir = &dir;
    {
        LocalProvider settings(dir.path());
        settings.SetValue("app_setting", SETTING_SERVER_BASE_URL.toUtf8().constData(), server.BaseUrl());
    }
    ModelProvider::GetInstance()->Init(
        {{ModelProvider::PROVIDER_LOCAL, false, [&dir] { return new LocalProvider(dir.path()); }},
         {ModelProvider::PROVIDER_NETWORK, true, [] { return new NetworkProvider(); }}});

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.PrintRatio("1,000 GETs, Kavu / plain (goal <= 1.3)", "BM_KavuGets/min_time:3.000",
                        "BM_PlainGets/min_time:3.000");
    reporter.PrintRatio("1,000 GETs, provider operation / plain (goal <= 1.3)", "BM_ProviderGets/min_time:3.000",
                        "BM_PlainGets/min_time:3.000");
    reporter.PrintRatio("200 MB download, downloader / plain (goal <= 1.2)", "BM_DownloaderDownload/iterations:4",
                        "BM_PlainDownload/iterations:4");
    ModelProvider::GetInstance()->SlRelease();
    return 0;
}
