/*
 * Builds a desktop entry, a MIME package and an icon in memory and writes them below a data folder
 * the caller passes in. Write drives the work: the helpers make the contents, the path functions
 * say where each goes, and WriteAtomically creates the folder and replaces the file. Two shared
 * constants tie the files together, since the entry and the package refer to the type and the icon
 * by name. RefreshDesktopCaches is a separate step that Write does not call, and it belongs after
 * a Write.
 */
#include "app/FileAssociationWriter.h"

#include "common/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace vynoa {

// Serves as the base name of the entry and icon files and as the icon name inside the entry and
// the MIME package, so all of these change together.
const QString FileAssociationWriter::kDesktopEntryId = QStringLiteral("vynoa3");
const QString FileAssociationWriter::kMimeType = QStringLiteral("application/x-vynoa3-works");

namespace {

bool WriteAtomically(const QString& path, const QByteArray& content) {
    // mkpath also succeeds when the folder already exists, so a repeated registration passes here.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    return AtomicFileWriter::WriteWhole(path, content);
}

// One argument in double quotes: inside them a backslash escapes the double
// quote, the backtick, the dollar sign and itself, and a literal percent
// sign is doubled so it is not taken for a field code.
QString QuoteArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // A percent sign is doubled rather than given a backslash: /a%b$c becomes "/a%%b\$c".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        } else if (c == QLatin1Char('%')) {
            quoted += QLatin1Char('%');
        }
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// A desktop-entry string value: readers undo these escapes before they
// look at the quoting, so they are applied last.
QString EscapeStringValue(const QString& value) {
    QString escaped;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\')) {
            escaped += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\n')) {
            escaped += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\t')) {
            escaped += QStringLiteral("\\t");
        } else if (c == QLatin1Char('\r')) {
            escaped += QStringLiteral("\\r");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QByteArray DesktopEntry(const QString& executable) {
    QString entry;
    entry += QStringLiteral("[Desktop Entry]\n");
    entry += QStringLiteral("Type=Application\n");
    entry += QStringLiteral("Name=Vynoa 3\n");
    // Quoting comes first, then escaping: for /opt/a$b ExecValue gives "/opt/a\$b" %f, and the
    // line written is Exec="/opt/a\\$b" %f.
    entry += QStringLiteral("Exec=") + EscapeStringValue(FileAssociationWriter::ExecValue(executable)) +
             QLatin1Char('\n');
    entry += QStringLiteral("Icon=") + FileAssociationWriter::kDesktopEntryId + QLatin1Char('\n');
    entry += QStringLiteral("MimeType=") + FileAssociationWriter::kMimeType + QStringLiteral(";\n");
    entry += QStringLiteral("Terminal=false\n");
    entry += QStringLiteral("Categories=AudioVideo;Audio;\n");
    return entry.toUtf8();
}

QByteArray MimePackage() {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>Vynoa 3 Works File</comment>\n"
               "    <icon name=\"%2\"/>\n"
               "    <glob pattern=\"*.vynp3\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(FileAssociationWriter::kMimeType, FileAssociationWriter::kDesktopEntryId)
        .toUtf8();
}

QByteArray Icon() {
    QFile logo(QStringLiteral(":/img/home/vynoa_logo"));
    // A resource that cannot be opened and an empty one both give an empty array, which Write
    // counts as a failure.
    return logo.open(QIODevice::ReadOnly) ? logo.readAll() : QByteArray();
}

void StartDetachedIfInstalled(const QString& program, const QString& folder) {
    // The result is empty when the program is not found; the refresh is then skipped without
    // telling the caller.
    const QString path = QStandardPaths::findExecutable(program);
    if (!path.isEmpty()) {
        QProcess::startDetached(path, {folder});
    }
}

}  // namespace

bool FileAssociationWriter::Write(const QString& data_home, const QString& executable) {
    const QByteArray icon = Icon();
    // An empty icon is never written, so an icon already installed stays, but the result is false.
    bool written = !icon.isEmpty() && WriteAtomically(IconPath(data_home), icon);
    // The call stands left of && so that it runs even when the icon failed; the other way round,
    // one failure would skip the later files.
    written = WriteAtomically(MimePackagePath(data_home), MimePackage()) && written;
    // The entry last: it is what makes the program show up, and the other
    // two are in place by then.
    written = WriteAtomically(DesktopEntryPath(data_home), DesktopEntry(executable)) && written;
    return written;
}

void FileAssociationWriter::RefreshDesktopCaches(const QString& data_home) {
    // The tool is given the mime folder, the parent of the packages folder that MimePackagePath
    // points into.
    StartDetachedIfInstalled(QStringLiteral("update-mime-database"), QDir(data_home).filePath(QStringLiteral("mime")));
    StartDetachedIfInstalled(QStringLiteral("update-desktop-database"),
                             QDir(data_home).filePath(QStringLiteral("applications")));
}

QString FileAssociationWriter::DataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString FileAssociationWriter::ExecValue(const QString& executable) {
    // The field code is added after quoting, because QuoteArgument would double its percent sign
    // and make it literal.
    return QuoteArgument(executable) + QStringLiteral(" %f");
}

QString FileAssociationWriter::DesktopEntryPath(const QString& data_home) {
    return QDir(data_home).filePath(QStringLiteral("applications/") + kDesktopEntryId + QStringLiteral(".desktop"));
}

QString FileAssociationWriter::MimePackagePath(const QString& data_home) {
    return QDir(data_home).filePath(QStringLiteral("mime/packages/vynoa3-works.xml"));
}

QString FileAssociationWriter::IconPath(const QString& data_home) {
    // The base name must equal the icon name given in the entry and the MIME package, as icons are
    // looked up by name.
    return QDir(data_home).filePath(QStringLiteral("icons/hicolor/scalable/apps/") + kDesktopEntryId +
                                    QStringLiteral(".svg"));
}

}  // namespace vynoa
