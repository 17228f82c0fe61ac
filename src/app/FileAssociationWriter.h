#pragma once
// Registers the program with the desktop for ".vynp3" project files, the
// freedesktop way, in the user's data folder ($XDG_DATA_HOME):
//
//   applications/vynoa3.desktop              the launcher entry "Vynoa 3", whose
//                                            Exec runs this executable with the file
//   mime/packages/vynoa3-works.xml           the type application/x-vynoa3-works
//                                            for "*.vynp3"
//   icons/hicolor/scalable/apps/vynoa3.svg   the program's logo
//
// The entry lists the type, so the program joins the file type's open-with
// list; it is not made the default application. Each file is replaced
// atomically. Afterwards the desktop's caches are refreshed by
// update-mime-database and update-desktop-database, started detached when
// they are installed.

#include <QString>

namespace vynoa {

class FileAssociationWriter {
public:
    static const QString kDesktopEntryId;  // "vynoa3", also the application's desktop file name
    static const QString kMimeType;        // "application/x-vynoa3-works"

    // Writes the three files under `data_home` for `executable`. True when
    // every file was written; a failed file leaves its old version in place.
    static bool Write(const QString& data_home, const QString& executable);

    // Starts the cache updaters that are installed, without waiting for them.
    static void RefreshDesktopCaches(const QString& data_home);

    // The user's data folder ($XDG_DATA_HOME, by default ~/.local/share).
    static QString DataHome();

    // The entry's Exec value: the executable as one argument quoted by the
    // desktop-entry rules, then " %f" for the file to open.
    static QString ExecValue(const QString& executable);

    static QString DesktopEntryPath(const QString& data_home);
    static QString MimePackagePath(const QString& data_home);
    static QString IconPath(const QString& data_home);
};

}  // namespace vynoa
