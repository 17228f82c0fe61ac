// Feeds arbitrary bytes to the template archive unpacker as a ZIP archive.
// Whatever the archive holds, nothing may appear outside the target folder.
//
// Seed corpus: small archives with safe and unsafe names, written by
//   tools/fuzz/make_zip_seed_corpus.py build-fuzz/corpus/template_archive

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "models/provider/ZipUnpacker.h"

namespace {

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir* const root = [] {
        qInstallMessageHandler(DropMessage);
        return new QTemporaryDir();
    }();
    const QString target = QDir(root->path()).filePath(QStringLiteral("a/b/target"));
    QDir().mkpath(target);

    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    vynoa::ZipUnpacker::Unpack(&buffer, target);

    // Only the target's own chain of folders may exist outside it.
    const QStringList outer = QDir(root->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QStringList middle =
        QDir(root->path() + QStringLiteral("/a")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QStringList inner = QDir(root->path() + QStringLiteral("/a/b"))
                                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (outer != QStringList{QStringLiteral("a")} || middle != QStringList{QStringLiteral("b")} ||
        inner != QStringList{QStringLiteral("target")}) {
        std::fprintf(stderr, "an entry escaped the target folder\n");
        std::abort();
    }
    QDir(target).removeRecursively();
    return 0;
}
