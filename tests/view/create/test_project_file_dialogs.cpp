// The save name rule (the suffix appended case-sensitively; a name whose
// suffixed file exists refused, since the dialog never asked about that
// file), the real save dialog taking a typed name that does not exist, and
// the open dialogs starting in the folder last used for their kind of file,
// every dialog without a folder of its own starting in the user's, and the
// MIDI export's folder chooser starting in the folder its dialog shows.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "models/ModelsTestSupport.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/FileDialogFolders.h"
#include "view/create/ProjectFileDialogs.h"
#include "view/midi/ExportMidiDialog.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ViewTestCase.h"
#include "view/track/TrackState.h"

using namespace vynoa;

class TestProjectFileDialogs : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(dir_.isValid());
        QVERIFY(settings_.isValid());
        ModelProvider::GetInstance()->Init({test::SettingsIn(settings_.path())});
        // The test's home has no documents folder of its own yet.
        QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
        QFile existing(dir_.filePath(QStringLiteral("taken.vynp3")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
    }

    void resolve_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        QTest::newRow("no suffix") << "song" << "song.vynp3" << false;
        QTest::newRow("suffix kept") << "song.vynp3" << "song.vynp3" << false;
        QTest::newRow("upper-case suffix is no suffix") << "song.VYNP3" << "song.VYNP3.vynp3" << false;
        QTest::newRow("inner dots") << "my.song" << "my.song.vynp3" << false;
        // The dialog asked about "taken" (which does not exist), never about
        // "taken.vynp3": that file must not be overwritten.
        QTest::newRow("suffixed file exists") << "taken" << "" << true;
        // Typed in full, the dialog itself asked whether to replace it.
        QTest::newRow("existing file typed in full") << "taken.vynp3" << "taken.vynp3" << false;
        QTest::newRow("cancelled") << "" << "" << false;
    }
    void resolve() {
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        QFETCH(bool, refused);
        const QString full = chosen.isEmpty() ? QString() : dir_.filePath(chosen);
        const ProjectSaveTarget target = ResolveProjectSavePath(full);
        QCOMPARE(target.path, path.isEmpty() ? QString() : dir_.filePath(path));
        QCOMPARE(target.refusal.isEmpty(), !refused);
        if (refused) {
            QCOMPARE(target.refusal, QStringLiteral("该路径不为空或已存在工程文件，请重新选取~"));
        }
    }

    void saveDialogTakesTypedName() {
        QString caption;
        test::ModalAnswerer answer(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog);
                caption = dialog->windowTitle();
                QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
                QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
                dialog->setDirectory(dir_.path());
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(QStringLiteral("新歌"));
                QTest::keyClick(name, Qt::Key_Return);
            },
            test::kViewWaitMs, "QFileDialog");
        const QString chosen = ChooseProjectSavePath(nullptr, QStringLiteral("工程保存"));
        QVERIFY(answer.Answered());
        QCOMPARE(caption, QStringLiteral("工程保存"));
        QCOMPARE(QDir::cleanPath(chosen), QDir::cleanPath(dir_.filePath(QStringLiteral("新歌"))));
    }

    // The project open dialog and the MIDI chooser start in the documents
    // folder, then in the folder last used for their own kind of file: an
    // opened or saved project, an imported MIDI file. A cancelled dialog
    // changes nothing; a folder that is gone is forgotten.
    void dialogsStartInTheFolderLastUsed() {
        const QString projects = Folder(QStringLiteral("工程"));
        const QString saved = Folder(QStringLiteral("saved"));
        const QString midi = Folder(QStringLiteral("midi files"));
        const QString gone = Folder(QStringLiteral("gone"));
        // Nothing remembered yet (the save test before has remembered its folder).
        for (const char* key : {"preferences_last_project_folder", "preferences_last_midi_folder"}) {
            ModelProvider::GetInstance()->SetValue("preferences", key, QString());
        }
        TrackState track_state;
        const auto open_project = [] { return ChooseProjectOpenPath(nullptr); };
        const auto import_midi = [&track_state] {
            return track_state.seams.choose_open_file(QStringLiteral("导入 MIDI"),
                                                      QStringLiteral("MIDI 文件 (*.mid *.midi)"));
        };

        QCOMPARE(Choose(open_project, projects + QStringLiteral("/a.vynp3")), Documents());
        QCOMPARE(Choose(open_project, QString()), projects);
        QCOMPARE(Choose(open_project, QString()), projects);
        QCOMPARE(Choose(import_midi, midi + QStringLiteral("/song.mid")), Documents());
        QCOMPARE(Choose(import_midi, QString()), midi);
        QCOMPARE(Choose(open_project, QString()), projects);

        // A project saved elsewhere: the open dialog follows it.
        test::ModalAnswerer answer(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Vynoa 3 Project (*.vynp3)")});
                dialog->setDirectory(saved);
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->setText(QStringLiteral("新歌"));
                QTest::keyClick(name, Qt::Key_Return);
            },
            test::kViewWaitMs, "QFileDialog");
        QVERIFY(!ChooseProjectSavePath(nullptr, QStringLiteral("工程保存")).isEmpty());
        QVERIFY(answer.Answered());
        QCOMPARE(Choose(open_project, gone + QStringLiteral("/b.vynp3")), saved);
        QVERIFY(QDir(gone).removeRecursively());
        QCOMPARE(Choose(open_project, QString()), Documents());
    }

    // A dialog with no folder remembered starts in the documents folder, or
    // in the home folder on a desktop that has none (given a folder that
    // does not exist, or none, a file dialog starts in the folder the
    // program was started from). The export folder chooser remembers
    // nothing and starts there every time.
    void dialogsStartInTheUsersFolder_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("documents");
        for (const char* dialog : {"open project", "save project", "import MIDI", "export folder"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, documents folder").arg(QLatin1String(dialog))))
                << QString::fromLatin1(dialog) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, no documents folder").arg(QLatin1String(dialog))))
                << QString::fromLatin1(dialog) << false;
        }
    }
    void dialogsStartInTheUsersFolder() {
        QFETCH(QString, dialog);
        QFETCH(bool, documents);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // A home of the test's own: no user-dirs file, so the documents
        // folder is <home>/Documents.
        const QByteArray old_home = qgetenv("HOME");
        const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", old_home);
            qputenv("XDG_CONFIG_HOME", old_config);
        });
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        const QString documents_folder = home.filePath(QStringLiteral("Documents"));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents_folder);
        if (documents) {
            QVERIFY(QDir().mkpath(documents_folder));
        }
        for (const char* key : {"preferences_last_project_folder", "preferences_last_midi_folder"}) {
            ModelProvider::GetInstance()->SetValue("preferences", key, QString());
        }

        QString started;
        test::ModalAnswerer answer(test::ModalAnswerer::CancelFileDialogIn(&started), test::kViewWaitMs,
                                   "QFileDialog");
        TrackState track_state;
        QString chosen;
        if (dialog == QLatin1String("open project")) {
            chosen = ChooseProjectOpenPath(nullptr);
        } else if (dialog == QLatin1String("save project")) {
            chosen = ChooseProjectSavePath(nullptr, QStringLiteral("工程保存"));
        } else if (dialog == QLatin1String("import MIDI")) {
            chosen = track_state.seams.choose_open_file(QStringLiteral("导入 MIDI"),
                                                        QStringLiteral("MIDI 文件 (*.mid *.midi)"));
        } else {
            chosen = FileDialogFolders::ChooseExportFolder(QString());
        }
        QVERIFY(answer.Answered());
        QVERIFY(chosen.isEmpty());
        QCOMPARE(started, QDir(documents ? documents_folder : home.path()).canonicalPath());
    }

    // The MIDI export dialog's folder chooser starts in the folder the
    // dialog shows (the desktop folder at first) while it exists, else in
    // the documents folder; cancelled, it leaves the folder shown.
    void midiExportChooserStartsAtTheShownFolder_data() {
        QTest::addColumn<bool>("shown_exists");
        QTest::newRow("shown folder exists") << true;
        QTest::newRow("shown folder missing") << false;
    }
    void midiExportChooserStartsAtTheShownFolder() {
        QFETCH(bool, shown_exists);
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The desktop folder is put aside for the missing case and back after.
        const QString aside = desktop + QStringLiteral(".aside");
        QVERIFY(QDir().mkpath(desktop));
        const auto restore = qScopeGuard([&] {
            if (QFileInfo(aside).isDir()) {
                QDir().rename(aside, desktop);
            }
        });
        if (!shown_exists) {
            QVERIFY(QDir().rename(desktop, aside));
        }

        // Held here, so not deleted when it closes.
        auto dialog = std::make_unique<ExportMidiDialog>();
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("file_path_label"));
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("file_save_bt"));
        QVERIFY(label && button);
        QCOMPARE(label->text(), desktop);
        QString started;
        test::ModalAnswerer answer(test::ModalAnswerer::CancelFileDialogIn(&started), test::kViewWaitMs,
                                   "QFileDialog");
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(answer.Answered());
        QCOMPARE(answer.Title(), QStringLiteral("选择导出目录"));
        QCOMPARE(started, QDir(shown_exists ? desktop : documents).canonicalPath());
        QCOMPARE(label->text(), desktop);
    }

    void saveDialogCancelled() {
        test::ModalAnswerer answer(test::ModalAnswerer::Finish(QDialog::Rejected), test::kViewWaitMs, "QFileDialog");
        QVERIFY(ChooseProjectSavePath(nullptr, QStringLiteral("工程另存为")).isEmpty());
        QVERIFY(answer.Answered());
    }

private:
    static QString Documents() {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).canonicalPath();
    }

    QString Folder(const QString& name) const {
        const QString path = dir_.filePath(name);
        QDir().mkpath(path);
        return QDir(path).canonicalPath();
    }

    // Runs a chooser; its dialog answers with `file` (an existing file, made
    // here), or is cancelled when `file` is empty. Returns the folder the
    // dialog started in.
    static QString Choose(const std::function<QString()>& chooser, const QString& file) {
        if (!file.isEmpty()) {
            QFile made(file);
            made.open(QIODevice::WriteOnly);
        }
        QString started;
        test::ModalAnswerer answer(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                started = dialog->directory().canonicalPath();
                if (file.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(file);
                QMetaObject::invokeMethod(dialog, "accept");
            },
            test::kViewWaitMs, "QFileDialog");
        const QString chosen = chooser();
        if (!answer.Answered()) {
            return QStringLiteral("(no dialog)");
        }
        if (QFileInfo(chosen).canonicalFilePath() != QFileInfo(file).canonicalFilePath()) {
            return QStringLiteral("(chose %1)").arg(chosen);
        }
        return started;
    }

    QTemporaryDir dir_;
    QTemporaryDir settings_;
};

QTEST_MAIN(TestProjectFileDialogs)
#include "test_project_file_dialogs.moc"
