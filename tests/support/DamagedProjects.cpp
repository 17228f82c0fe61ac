/*
 * Makes one path that is not a project file, chosen by the name of its kind, and returns that
 * path, or an empty string with a reason. The strings in DamagedProjectKinds are the keys the
 * branch chain compares against, so a kind added to the list needs a branch of the same spelling.
 * Branches that create something set `made`, and the shared end turns a false one into the error
 * text.
 */
#include "support/DamagedProjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>

#include "support/AudioFixtures.h"

namespace vynoa::test {

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // QFile buffers writes, so a full disk may only show at the flush. An empty array writes 0
    // bytes, which equals its size and counts as success.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray RandomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // Seeded: the same bytes in every run.
    QRandomGenerator generator(109);
    for (char& byte : bytes) {
        byte = static_cast<char>(generator.bounded(256));
    }
    return bytes;
}

}  // namespace

QStringList DamagedProjectKinds() {
    return {QStringLiteral("empty"), QStringLiteral("random bytes"), QStringLiteral("renamed MP3"),
            QStringLiteral("text"),  QStringLiteral("folder"),       QStringLiteral("FIFO"),
            QStringLiteral("device"), QStringLiteral("5 GB file")};
}

QString MakeDamagedProject(const QString& kind, const QString& folder, QString* error) {
    QString reason;
    QString name = kind;
    // replace() edits in place, hence the copy: `kind` keeps its spaces for the comparisons below.
    const QString path = QDir(folder).filePath(name.replace(QLatin1Char(' '), QLatin1Char('_')) +
                                               QStringLiteral(".vynp3"));
    bool made = false;
    if (kind == QLatin1String("empty")) {
        made = Write(path, QByteArray());
    } else if (kind == QLatin1String("random bytes")) {
        made = Write(path, RandomBytes(64 * 1024));
    } else if (kind == QLatin1String("renamed MP3")) {
        const QString mp3 = path + QStringLiteral(".mp3");
        // A failed rename leaves `reason` empty, so the error then ends in "not made".
        made = MakeToneFile(mp3, ToneSpec{}, {}, &reason) && QFile::rename(mp3, path);
    } else if (kind == QLatin1String("text")) {
        made = Write(path, QStringLiteral("这不是工程文件。\nNot a project file either.\n").toUtf8());
    } else if (kind == QLatin1String("folder")) {
        made = QDir(folder).mkdir(QFileInfo(path).fileName());
    } else if (kind == QLatin1String("FIFO")) {
        made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    } else if (kind == QLatin1String("device")) {
        return QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("5 GB file")) {
        QFile file(path);
        // The qint64 keeps the shift from overflowing an int: 5 << 30 is 5368709120.
        made = file.open(QIODevice::WriteOnly) && file.resize(qint64(5) << 30);
    } else {
        reason = QStringLiteral("no such kind");
    }
    if (!made) {
        if (error) {
            *error = kind + QStringLiteral(": ") + (reason.isEmpty() ? QStringLiteral("not made") : reason);
        }
        return QString();
    }
    return path;
}

}  // namespace vynoa::test
