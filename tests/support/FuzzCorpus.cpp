/*
 * Saves test inputs as corpus files named by the hash of their content, so the same bytes written
 * twice land in one file rather than adding a duplicate.
 */
#include "support/FuzzCorpus.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace vynoa::test {

void CopyToCorpus(const char* variable, const QByteArray& bytes) {
    const QString dir = qEnvironmentVariable(variable);
    if (dir.isEmpty()) {
        return;
    }
    QDir().mkpath(dir);
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QFile file(QDir(dir).filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

}  // namespace vynoa::test
