// The HTTP client's overhead, against the fake REST server on loopback:
//  - 1,000 small GETs one after the other, through Kavu and through a network
//    provider operation (hub request, network thread, common headers, reply
//    parsed, hub reply), against a plain QNetworkAccessManager loop
//    (goal: <= 1.3x);
//  - a 200 MB download through the resumable downloader (probe, partial
//    file, rename) against a plain QNetworkAccessManager download into a file
//    (goal: <= 1.2x), over http and over TLS;
//  - 200 pictures of 20 KB from one host over loopback TLS, all asked for at
//    once as the avatars of the singer list and the home page come, each
//    written to its file: through the download road as the network provider
//    sends a picture (a fresh client per run) against a plain
//    QNetworkAccessManager (goal: <= 2x in CPU time and in memory growth),
//    with the system CA store and with a CA file added as the program allows
//    (the extra CA setting).
// The time columns are the process's CPU time (the fake server runs in a
// process of its own); peak_MiB is how far the peak resident size rose over
// a run, kept_MiB how much more stays resident after it.
//
// "With the system CA store": the server's certificate is signed by the test
// CA, so the program runs in a mount namespace of its own (a user namespace)
// in which /etc/ssl/certs holds the system's certificates and the test CA (in
// the bundle and as a hashed file): both clients read the system store as
// they would on a user's machine. Where no namespace can be made, those runs
// are skipped.
// Run: build/bench/network/bench_network
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

#include <malloc.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "FakeRestServer.h"
#include "RatioReporter.h"
#include "common/Constants.h"
#include "models/kavu/HttpClient.h"
#include "models/kavu/HttpRequest.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "support/ProcessMemory.h"

using namespace vynoa;

namespace {

constexpr int kGets = 1000;
constexpr qint64 kDownloadBytes = 200LL * 1024 * 1024;
constexpr int kPictures = 200;
constexpr qint64 kPictureBytes = 20 * 1024;

fake::FakeRestServer* g_server = nullptr;
fake::FakeRestServer* g_tls_server = nullptr;
QTemporaryDir* g_dir = nullptr;
// The test CA is in the system store of this process's mount namespace.
bool g_system_trusts_test_ca = false;

enum class Trust { kSystemStore, kAddedCaFile };

// ---- the system store holding the test CA ----------------------------------------------

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return bool(out);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes this process (still single-threaded) the root of a user and mount
// namespace of its own, and lays a copy of /etc/ssl/certs that also holds the
// test CA over it. False (nothing changed) where that cannot be done.
bool TrustTestCaAsSystem() {
    namespace fs = std::filesystem;
    constexpr char kCerts[] = "/etc/ssl/certs";
    const std::string ca_file = fake::FakeRestServer::TestCaFile().toStdString();
    const std::string ca = ReadText(ca_file);
    std::string hash;
    if (FILE* pipe = popen(("openssl x509 -hash -noout -in '" + ca_file + "'").c_str(), "r")) {
        char line[64] = {};
        if (fgets(line, sizeof line, pipe)) {
            hash = std::string(line, strcspn(line, "\n"));
        }
        pclose(pipe);
    }
    char folder_template[] = "/tmp/bench_network_certs_XXXXXX";
    if (ca.empty() || hash.empty() || !mkdtemp(folder_template)) {
        return false;
    }
    const fs::path folder(folder_template);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(kCerts, error)) {
        const fs::path copy = folder / entry.path().filename();
        if (entry.is_symlink()) {
            fs::create_symlink(fs::read_symlink(entry.path()), copy, error);
        } else if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), copy, error);
        }
    }
    const std::string bundle = ReadText(std::string(kCerts) + "/ca-certificates.crt");
    if (error || bundle.empty() || !WriteText(folder / "ca-certificates.crt", bundle + ca) ||
        !WriteText(folder / "vynoa-bench-test-ca.pem", ca)) {
        return false;
    }
    fs::create_symlink("vynoa-bench-test-ca.pem", folder / (hash + ".0"), error);
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (error || unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return false;
    }
    WriteText("/proc/self/setgroups", "deny");
    if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(folder.c_str(), kCerts, nullptr, MS_BIND, nullptr) != 0) {
        return false;
    }
    return true;
}

// ---- measuring ----------------------------------------------------------------------------

// The resident memory over one run: how far its peak rose, what stays.
class MemoryGrowth {
public:
    void Start() {
        malloc_trim(0);  // what earlier runs freed goes back, so that it is not counted as reused
        vynoa::test::ResetPeakResidentSize();
        start_ = vynoa::test::ProcessStatusBytes("VmRSS");
    }
    void Stop() {
        peak_ = qMax(peak_, vynoa::test::ProcessStatusBytes("VmHWM") - start_);
        kept_ = qMax(kept_, vynoa::test::ProcessStatusBytes("VmRSS") - start_);
    }
    void Report(benchmark::State& state) const {
        constexpr double kMiB = 1024.0 * 1024.0;
        state.counters["peak_MiB"] = double(peak_) / kMiB;
        state.counters["kept_MiB"] = double(kept_) / kMiB;
    }

private:
    qint64 start_ = 0;
    qint64 peak_ = 0;
    qint64 kept_ = 0;
};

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

enum class Wire { kHttp, kTls };

QString DownloadUrl(Wire wire) {
    return (wire == Wire::kTls ? g_tls_server : g_server)->BaseUrl() +
           QStringLiteral("/files/big.bin?size=%1").arg(kDownloadBytes);
}

void RemoveDownload(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".part"));
}

// The system store plus the test CA, as Kavu::HttpClient::addCaCertificates
// makes it.
QSslConfiguration AddedCaConfiguration() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                                    QSslCertificate::fromPath(fake::FakeRestServer::TestCaFile()));
    return configuration;
}

void BM_PlainDownload(benchmark::State& state, Wire wire) {
    QNetworkAccessManager manager;
    const QSslConfiguration added_ca = AddedCaConfiguration();
    const QString path = g_dir->filePath(QStringLiteral("plain.bin"));
    MemoryGrowth memory;
    for (auto _ : state) {
        RemoveDownload(path);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write");
            return;
        }
        memory.Start();
        QNetworkRequest request(QUrl(DownloadUrl(wire)));
        if (wire == Wire::kTls) {
            request.setSslConfiguration(added_ca);
        }
        QNetworkReply* reply = manager.get(request);
        bool done = false;
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
        QObject::connect(reply, &QNetworkReply::finished, [&] {
            file.write(reply->readAll());
            file.close();
            reply->deleteLater();
            done = true;
        });
        Spin([&] { return done; });
        memory.Stop();
        if (QFile(path).size() != kDownloadBytes) {
            state.SkipWithError("short download");
        }
    }
    memory.Report(state);
    RemoveDownload(path);
}
BENCHMARK_CAPTURE(BM_PlainDownload, http, Wire::kHttp)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(4);
BENCHMARK_CAPTURE(BM_PlainDownload, tls, Wire::kTls)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(4);

// As NetworkProvider::SlDownloadFile sends an update package of its
// record's size.
void BM_DownloaderDownload(benchmark::State& state, Wire wire) {
    Kavu::HttpClient client;
    if (wire == Wire::kTls) {
        client.addCaCertificates(fake::FakeRestServer::TestCaFile());
    }
    const QString path = g_dir->filePath(QStringLiteral("kavu.bin"));
    const qint64 limit = NetworkProvider::DownloadLimit(NetworkProvider::DOWNLOAD_UPDATE_PACKAGE, kDownloadBytes);
    MemoryGrowth memory;
    for (auto _ : state) {
        RemoveDownload(path);
        memory.Start();
        bool done = false;
        client.get(DownloadUrl(wire))
            .attribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy)
            .download(path)
            .maxBodySize(limit)
            .stallTimeout(NetworkProvider::kDownloadStallMs)
            .timeout(NetworkProvider::PackageDownloadTotalMs(limit))
            .onSuccess(Kavu::HandlerReply([&](QNetworkReply* reply) {
                if (reply) {
                    reply->deleteLater();
                }
                done = true;
            }))
            .bind(Kavu::HandleDownloadFileError, QVariant::fromValue(Kavu::HandlerString([&](QString text) {
                      std::fprintf(stderr, "%s\n", qPrintable(text));
                      done = true;
                  })))
            .exec();
        Spin([&] { return done; });
        memory.Stop();
        if (QFile(path).size() != kDownloadBytes) {
            state.SkipWithError("download failed");
        }
    }
    memory.Report(state);
    RemoveDownload(path);
}
BENCHMARK_CAPTURE(BM_DownloaderDownload, http, Wire::kHttp)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(4);
BENCHMARK_CAPTURE(BM_DownloaderDownload, tls, Wire::kTls)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(4);

// ---- pictures over TLS --------------------------------------------------------------------

QString PictureUrl(int run, int index) {
    return g_tls_server->BaseUrl() + QStringLiteral("/files/pic%1-%2.png?size=%3").arg(run).arg(index).arg(kPictureBytes);
}

QString PicturePath(int index) {
    return g_dir->filePath(QStringLiteral("pictures/%1.png").arg(index));
}

// A fresh folder for a run's pictures.
bool ClearPictures() {
    QDir folder(g_dir->filePath(QStringLiteral("pictures")));
    return folder.removeRecursively() && QDir(g_dir->path()).mkdir(QStringLiteral("pictures"));
}

bool PicturesArrived() {
    for (int i = 0; i < kPictures; ++i) {
        if (QFile(PicturePath(i)).size() != kPictureBytes) {
            return false;
        }
    }
    return true;
}

// Runs `fetch` in each run, timed: it asks for all pictures of the run (a
// number, so that no address comes twice) at once, into a fresh folder, and
// returns once each has ended; false when one failed.
void RunPictures(benchmark::State& state, Trust trust, const std::function<bool(int run)>& fetch) {
    if (trust == Trust::kSystemStore && !g_system_trusts_test_ca) {
        state.SkipWithError("no mount namespace: the test CA cannot be a system one here");
        return;
    }
    MemoryGrowth memory;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!ClearPictures()) {
            state.SkipWithError("cannot make the pictures' folder");
            return;
        }
        memory.Start();
        state.ResumeTiming();
        const bool fetched = fetch(run);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.PauseTiming();
        memory.Stop();
        if (!fetched || !PicturesArrived()) {
            state.SkipWithError("a picture did not arrive");
            return;
        }
        ++run;
        state.ResumeTiming();
    }
    memory.Report(state);
}

void BM_PlainPictures(benchmark::State& state, Trust trust) {
    RunPictures(state, trust, [trust](int run) {
        // Made as the client makes its own (in each run, as at a start).
        const QSslConfiguration added_ca = trust == Trust::kAddedCaFile ? AddedCaConfiguration() : QSslConfiguration();
        QNetworkAccessManager manager;
        int done = 0;
        bool failed = false;
        for (int i = 0; i < kPictures; ++i) {
            QNetworkRequest request(QUrl(PictureUrl(run, i)));
            if (trust == Trust::kAddedCaFile) {
                request.setSslConfiguration(added_ca);
            }
            QNetworkReply* reply = manager.get(request);
            auto file = std::make_shared<QFile>(PicturePath(i));
            file->open(QIODevice::WriteOnly);
            QObject::connect(reply, &QNetworkReply::readyRead, [reply, file] { file->write(reply->readAll()); });
            QObject::connect(reply, &QNetworkReply::finished, [reply, file, &done, &failed] {
                file->write(reply->readAll());
                file->close();
                failed = failed || reply->error() != QNetworkReply::NoError;
                reply->deleteLater();
                ++done;
            });
        }
        Spin([&] { return done == kPictures; });
        return !failed;
    });
}
BENCHMARK_CAPTURE(BM_PlainPictures, system_store, Trust::kSystemStore)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_PlainPictures, added_ca_file, Trust::kAddedCaFile)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

// As NetworkProvider::SlDownloadFile sends a singer's avatar.
void BM_DownloaderPictures(benchmark::State& state, Trust trust) {
    RunPictures(state, trust, [trust](int run) {
        Kavu::HttpClient client;
        if (trust == Trust::kAddedCaFile) {
            client.addCaCertificates(fake::FakeRestServer::TestCaFile());
        }
        int done = 0;
        bool failed = false;
        for (int i = 0; i < kPictures; ++i) {
            client.get(PictureUrl(run, i))
                .attribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy)
                .download(PicturePath(i))
                .secureTransport(false)
                .maxBodySize(NetworkProvider::kPictureLimitBytes)
                .stallTimeout(NetworkProvider::kDownloadStallMs)
                .timeout(NetworkProvider::kPictureDownloadTotalMs)
                .onSuccess(Kavu::HandlerReply([&done](QNetworkReply* reply) {
                    if (reply) {
                        reply->deleteLater();
                    }
                    ++done;
                }))
                .bind(Kavu::HandleDownloadFileError, QVariant::fromValue(Kavu::HandlerString([&](QString text) {
                          std::fprintf(stderr, "%s\n", qPrintable(text));
                          failed = true;
                          ++done;
                      })))
                .exec();
        }
        Spin([&] { return done == kPictures; });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // while the client lives
        return !failed;
    });
}
BENCHMARK_CAPTURE(BM_DownloaderPictures, system_store, Trust::kSystemStore)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_DownloaderPictures, added_ca_file, Trust::kAddedCaFile)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Before any thread is started.
    g_system_trusts_test_ca = TrustTestCaAsSystem();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // As in the program: the default category's output is off.
    QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, false);
    QTemporaryDir dir;
    fake::FakeRestServer server;
    fake::FakeRestServer tls_server({fake::FakeRestServer::TestCertFile(), fake::FakeRestServer::TestKeyFile(), QString()});
    if (!dir.isValid() || !server.Start() || !tls_server.Start()) {
        std::fprintf(stderr, "cannot start fake_rest_server\n");
        return 1;
    }
    if (!g_system_trusts_test_ca) {
        std::fprintf(stderr, "no mount namespace: the runs with the system CA store are skipped\n");
    }
    g_server = &server;
    g_tls_server = &tls_server;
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
    reporter.PrintRatio("200 MB download, downloader / plain (goal <= 1.2)", "BM_DownloaderDownload/http/iterations:4/process_time/real_time",
                        "BM_PlainDownload/http/iterations:4/process_time/real_time");
    for (const char* wire : {"http", "tls"}) {
        const std::string ours = std::string("BM_DownloaderDownload/") + wire + "/iterations:4/process_time/real_time";
        const std::string plain = std::string("BM_PlainDownload/") + wire + "/iterations:4/process_time/real_time";
        std::printf("200 MB download over %s, downloader / plain:\n", wire);
        reporter.PrintRatio("  time", ours, plain);
        reporter.PrintCpuRatio("  CPU time", ours, plain);
        reporter.PrintCounterRatio("  peak growth", ours, plain, "peak_MiB", "MiB");
    }
    for (const char* trust : {"system_store", "added_ca_file"}) {
        const std::string ours = std::string("BM_DownloaderPictures/") + trust + "/iterations:3/process_time";
        const std::string plain = std::string("BM_PlainPictures/") + trust + "/iterations:3/process_time";
        std::printf("200 pictures of 20 KB over TLS, %s, downloader / plain (goal <= 2):\n", trust);
        reporter.PrintCpuRatio("  CPU time", ours, plain);
        reporter.PrintCounterRatio("  peak growth", ours, plain, "peak_MiB", "MiB");
        reporter.PrintCounterRatio("  kept", ours, plain, "kept_MiB", "MiB");
    }
    ModelProvider::GetInstance()->SlRelease();
    return 0;
}
