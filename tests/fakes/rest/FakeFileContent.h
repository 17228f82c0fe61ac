#pragma once
// The bytes of the fake server's files ("/files/<name>?size=N"): byte i of
// every file is FakeFileByte(i), so a test can check any range it received
// (a resumed download that appended at the wrong offset shows at once).

#include <QByteArray>
#include <QtGlobal>

namespace vynoa::fake {

inline char FakeFileByte(qint64 index) {
    return static_cast<char>((index * 131 + (index >> 9) + (index >> 17)) & 0xFF);
}

inline QByteArray FakeFileBytes(qint64 offset, qint64 size) {
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    char* data = bytes.data();
    for (qint64 i = 0; i < size; ++i) {
        data[i] = FakeFileByte(offset + i);
    }
    return bytes;
}

}  // namespace vynoa::fake
