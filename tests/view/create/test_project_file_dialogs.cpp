// The save name rule (the suffix appended case-sensitively; a name whose
// suffixed file exists refused, since the dialog never asked about that
// file) and the real save dialog taking a typed name that does not exist.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "view/common/QuietOffscreen.h"
#include "view/create/ProjectFileDialogs.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"

using namespace vynoa;

class TestProjectFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(dir_.isValid());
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

    void saveDialogCancelled() {
        test::ModalAnswerer answer(test::ModalAnswerer::Finish(QDialog::Rejected), test::kViewWaitMs, "QFileDialog");
        QVERIFY(ChooseProjectSavePath(nullptr, QStringLiteral("工程另存为")).isEmpty());
        QVERIFY(answer.Answered());
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(TestProjectFileDialogs)
#include "test_project_file_dialogs.moc"
