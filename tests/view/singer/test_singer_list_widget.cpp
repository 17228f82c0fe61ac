// The singer list dock, offscreen, over the process's singer catalogue
// (four singers loaded as a login loads them) and settings in a folder of the
// test's own: the gender tabs, the starred-only box and the search with real
// clicks and keys; stars clicked on the rows and the settings list they
// leave; the row's texts, hover hint and drag (through the row's drag runner);
// the catalogue's avatar notice; and a painted dock. Then a list of 2,000
// (the catalogue's four and strangers): rows made only for what is in view
// as the wheel scrolls, never rebuilt by a filter, pictures shared, the
// rows' painted look following their controls; and the accessibility tree
// as a screen reader walks it (every singer's name and favourite state, the
// search field's and the starred-only box's names).
#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDrag>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QSpontaneKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <memory>

#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/module/TrackModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerMetadata.h"
#include "view/common/AvatarIcon.h"
#include "view/common/QuietOffscreen.h"
#include "view/singer/ItemSingerListWidget.h"
#include "view/singer/SingerListItem.h"
#include "view/singer/SingerListWidget.h"
#include "view/singer/SingerMimeData.h"
#include "view/singer/SingerSearchWidget.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;
using test::kViewWaitMs;

namespace {

const QString kMale = QStringLiteral("s-male");
const QString kFemale = QStringLiteral("s-female");
const QString kOther = QStringLiteral("s-other");
const QString kCollected = QStringLiteral("s-collected");
// The male singer's picture has an MD5 name, so the catalogue looks for it in
// the avatar cache (nobody answers its download request here).
const QString kMalePicture = QStringLiteral("0123456789abcdef0123456789abcdef");

QJsonObject Singer(const QString& id, const QString& name, const QString& gender, const QStringList& tags,
                   const QString& picture = QStringLiteral("not-an-md5.png")) {
    return QJsonObject{{"id", id},
                       {"font", id + QStringLiteral("-font")},
                       {"name", name},
                       {"gender", gender},
                       {"track_image_url", QStringLiteral("https://pictures.invalid/") + picture},
                       {"metadata", QJsonObject{{"tags", QJsonArray::fromStringList(tags)}}}};
}

ModelProvider* Settings() {
    return ModelProvider::GetInstance();
}

QStringList StoredList() {
    return Settings()->GetStringListValue(SingerCenter::kCollectGroup, SingerCenter::kCollectKey);
}

// A picture of one colour, written where the catalogue looks for it.
bool WritePicture(const QString& path, const QColor& color) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

QImage PixmapImage(const AvatarIcon* avatar) {
    return avatar->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Singers the catalogue does not know, named "歌手<n>"; every third one a
// favourite.
QList<std::shared_ptr<AISinger>> Strangers(int count) {
    QList<std::shared_ptr<AISinger>> singers;
    for (int i = 0; i < count; ++i) {
        auto singer = std::make_shared<AISinger>();
        singer->SetId(QStringLiteral("s-stranger-%1").arg(i));
        singer->SetName(QStringLiteral("歌手%1").arg(i));
        singer->SetGender(i % 2 == 0 ? AISinger::kMale : AISinger::kFemale);
        singer->SetCollected(i % 3 == 0);
        singers << singer;
    }
    return singers;
}

// The node of `object` on the accessibility tree below `root` (null when
// the tree does not reach it).
QAccessibleInterface* AccessibleNodeOf(QObject* root, QObject* object) {
    std::function<QAccessibleInterface*(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node) {
            return static_cast<QAccessibleInterface*>(nullptr);
        }
        if (node->object() == object) {
            return node;
        }
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface* found = walk(node->child(i))) {
                return found;
            }
        }
        return static_cast<QAccessibleInterface*>(nullptr);
    };
    return walk(QAccessible::queryAccessibleInterface(root));
}

// The list items of the accessibility tree below `root`, by name.
QHash<QString, QAccessibleInterface*> AccessibleItems(QObject* root) {
    QHash<QString, QAccessibleInterface*> items;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node) {
            return;
        }
        if (node->role() == QAccessible::ListItem) {
            items.insert(node->text(QAccessible::Name), node);
        }
        for (int i = 0; i < node->childCount(); ++i) {
            walk(node->child(i));
        }
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return items;
}

struct DragSeen {
    int count = 0;
    QStringList formats;
    QByteArray payload;
    Qt::DropActions actions;
    QPoint hot_spot;
    QSize pixmap_size;
    qreal pixmap_ratio = 0.0;
};

}  // namespace

class TestSingerListWidget : public test::ViewTestCase {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<SingerListWidget> dock_;

    QStringList VisibleIds() const {
        QStringList ids;
        for (int i = 0; i < dock_->ListWidget()->count(); ++i) {
            if (!dock_->ListWidget()->item(i)->isHidden()) {
                ids << dock_->RowAt(i)->GetSinger()->GetId();
            }
        }
        return ids;
    }
    ItemSingerListWidget* Row(const QString& id) const {
        for (int i = 0; i < dock_->ListWidget()->count(); ++i) {
            if (dock_->RowAt(i)->GetSinger()->GetId() == id) {
                return dock_->RowAt(i);
            }
        }
        return nullptr;
    }
    void ClickTab(int id) {
        QAbstractButton* tab = dock_->GenderGroup()->button(id);
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    }
    void ClickStarredBox() {
        QTest::mouseClick(dock_->CollectedBox(), Qt::LeftButton, {}, dock_->CollectedBox()->rect().center());
    }
    void ClickStar(const QString& id) {
        QCheckBox* star = Row(id)->StarBox();
        QTest::mouseClick(star, Qt::LeftButton, {}, star->rect().center());
    }
    void Search(const QString& text) {
        QLineEdit* line = dock_->SearchWidget()->LineEdit();
        line->setFocus();
        test::TypeText(line, text);
    }
    bool EmptyLabelShown() const { return dock_->EmptyCollectionLabel()->isVisible(); }
    // The shown entries whose rectangle meets the list's viewport.
    QList<int> IndexesInView() const {
        QListWidget* list = dock_->ListWidget();
        QList<int> indexes;
        for (int i = 0; i < list->count(); ++i) {
            if (!list->item(i)->isHidden() && list->visualItemRect(list->item(i)).intersects(list->viewport()->rect())) {
                indexes << i;
            }
        }
        return indexes;
    }
    // Every entry in view has its own row, shown exactly over it; every
    // other made row is hidden. (After a filter or new entries the dock
    // places the rows from the event loop, before the list's paint: the
    // posted events are delivered first.)
    void CheckRowsFollowTheView() const {
        QCoreApplication::sendPostedEvents();
        QListWidget* list = dock_->ListWidget();
        const QList<int> in_view = IndexesInView();
        QVERIFY(!in_view.isEmpty());
        for (int i = 0; i < list->count(); ++i) {
            ItemSingerListWidget* row = dock_->MadeRowAt(i);
            if (in_view.contains(i)) {
                QVERIFY2(row, qPrintable(QString::number(i)));
                QVERIFY(row->isVisible());
                QCOMPARE(row->geometry(), list->visualItemRect(list->item(i)));
                QCOMPARE(row->NameLabel()->text(), list->item(i)->data(Qt::AccessibleTextRole).toString());
            } else if (row) {
                QVERIFY2(!row->isVisible(), qPrintable(QString::number(i)));
            }
        }
        QVERIFY2(dock_->MadeRowCount() <= in_view.size() + SingerListWidget::kMaxKeptRows,
                 qPrintable(QString::number(dock_->MadeRowCount())));
    }

protected:
    void tidyUp() override { dock_.reset(); }

    void tidyUpAtEnd() override { QVERIFY(test::ReleaseProviders(*Settings())); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(dir_.isValid());
        // The fourth singer was starred before this login.
        LocalProvider(dir_.path()).SetValue(SingerCenter::kCollectGroup, SingerCenter::kCollectKey,
                                            QStringList{kCollected});
        Settings()->Init({test::SettingsIn(dir_.path())});
        SingerCenter::GetInstance()->LoadSingerByUserJsonData(QJsonArray{
            Singer(kMale, QStringLiteral("AB晴"), QStringLiteral("Male"), {QStringLiteral("摇滚"), QStringLiteral("温柔")},
                   kMalePicture),
            Singer(kFemale, QStringLiteral("云 朵"), QStringLiteral("Female"), {}),
            Singer(kOther, QStringLiteral("雨ab"), QStringLiteral("Robot"), {QStringLiteral("电子")}),
            Singer(kCollected, QStringLiteral("星星"), QStringLiteral("Male"), {QStringLiteral("民谣")}),
        });
        QCOMPARE(SingerCenter::GetInstance()->GetSingerList().size(), 4);
        QVERIFY(SingerCenter::GetInstance()->GetSingerById(kCollected)->IsCollected());
    }

    // Every test starts with only the fourth singer starred, in the singers
    // and in the settings, and a shown dock built as the editor builds it.
    void init() {
        for (const auto& singer : SingerCenter::GetInstance()->GetSingerList()) {
            singer->SetCollected(singer->GetId() == kCollected);
        }
        Settings()->SetValue(SingerCenter::kCollectGroup, SingerCenter::kCollectKey, QStringList{kCollected});
        dock_ = std::make_unique<SingerListWidget>();
        dock_->InitView();
        dock_->InitConnect();
        QVERIFY(test::ShowAtSize(dock_.get(), QSize(260, 600)));
    }

    // ---- Rows and filters ----

    void rowsInCatalogueOrder() {
        QCOMPARE(dock_->objectName(), QStringLiteral("vynoa__SingerListWidget"));
        QCOMPARE(VisibleIds(), (QStringList{kMale, kFemale, kOther, kCollected}));
        QCOMPARE(dock_->ListWidget()->item(0)->sizeHint(), QSize(218, 64));
        QVERIFY(!EmptyLabelShown());
        QVERIFY(qobject_cast<SingerListContract::ViewInterface*>(static_cast<QObject*>(dock_.get())));
    }

    // The search text is grey while empty and white otherwise.
    void searchBoxStyle() {
        QLineEdit* line = dock_->SearchWidget()->LineEdit();
        QCOMPARE(line->placeholderText(), QStringLiteral("搜索歌手"));
        QVERIFY(line->styleSheet().endsWith(QStringLiteral("color: #9C9EA0;")));
        Search(QStringLiteral("a"));
        QVERIFY(line->styleSheet().endsWith(QStringLiteral("color: white;")));
        QTest::keyClick(line, Qt::Key_Backspace);
        QVERIFY(line->text().isEmpty());
        QVERIFY(line->styleSheet().endsWith(QStringLiteral("color: #9C9EA0;")));
    }

    void filters_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("starred");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<bool>("empty_label");
        const int all = SingerListWidget::kAllTab;
        const int male = SingerListWidget::kMaleTab;
        const int female = SingerListWidget::kFemaleTab;
        QTest::newRow("all") << all << false << "" << QStringList{kMale, kFemale, kOther, kCollected} << false;
        QTest::newRow("male: no third gender") << male << false << "" << QStringList{kMale, kCollected} << false;
        QTest::newRow("female") << female << false << "" << QStringList{kFemale} << false;
        QTest::newRow("starred") << all << true << "" << QStringList{kCollected} << false;
        QTest::newRow("male starred") << male << true << "" << QStringList{kCollected} << false;
        QTest::newRow("female starred: none") << female << true << "" << QStringList() << true;
        QTest::newRow("part of a name") << all << false << "朵" << QStringList{kFemale} << false;
        QTest::newRow("AB") << all << false << "AB" << QStringList{kMale} << false;
        QTest::newRow("ab is not AB") << all << false << "ab" << QStringList{kOther} << false;
        QTest::newRow("leading blank kept") << all << false << " 朵" << QStringList{kFemale} << false;
        QTest::newRow("blank not dropped") << all << false << "云朵" << QStringList() << false;
        QTest::newRow("leading blank, no match") << all << false << " AB" << QStringList() << false;
        QTest::newRow("male and a name") << male << false << "晴" << QStringList{kMale} << false;
        QTest::newRow("starred, no match") << all << true << "AB" << QStringList() << true;
    }
    void filters() {
        QFETCH(int, tab);
        QFETCH(bool, starred);
        QFETCH(QString, search);
        QFETCH(QStringList, visible);
        QFETCH(bool, empty_label);
        if (tab != SingerListWidget::kAllTab) {
            ClickTab(tab);
            QVERIFY(dock_->GenderGroup()->button(tab)->isChecked());
        }
        if (starred) {
            ClickStarredBox();
            QVERIFY(dock_->CollectedBox()->isChecked());
        }
        Search(search);
        QCOMPARE(dock_->SearchWidget()->GetSearchText(), search);
        QCOMPARE(VisibleIds(), visible);
        QCOMPARE(EmptyLabelShown(), empty_label);
        if (empty_label) {
            QCOMPARE(dock_->EmptyCollectionLabel()->text(), QStringLiteral("暂未收藏任何歌手"));
        }
        // Back to the start: every row, no label.
        dock_->SearchWidget()->LineEdit()->clear();
        if (starred) {
            ClickStarredBox();
        }
        ClickTab(SingerListWidget::kAllTab);
        QCOMPARE(VisibleIds(), (QStringList{kMale, kFemale, kOther, kCollected}));
        QVERIFY(!EmptyLabelShown());
    }

    // A star cleared under the starred-only box keeps its row until the
    // filter runs again: not on a click of the tab already checked, but on a
    // switch of tabs.
    void clearedStarStaysUntilTheNextFilter() {
        ClickStarredBox();
        QCOMPARE(VisibleIds(), QStringList{kCollected});
        ClickStar(kCollected);
        QVERIFY(!SingerCenter::GetInstance()->GetSingerById(kCollected)->IsCollected());
        QCOMPARE(VisibleIds(), QStringList{kCollected});
        ClickTab(SingerListWidget::kAllTab);
        QVERIFY(dock_->GenderGroup()->button(SingerListWidget::kAllTab)->isChecked());
        QCOMPARE(VisibleIds(), QStringList{kCollected});
        QVERIFY(!EmptyLabelShown());
        ClickTab(SingerListWidget::kMaleTab);
        QCOMPARE(VisibleIds(), QStringList());
        QVERIFY(EmptyLabelShown());
        // Unchecking the box hides the label again.
        ClickStarredBox();
        QCOMPARE(VisibleIds(), (QStringList{kMale, kCollected}));
        QVERIFY(!EmptyLabelShown());
    }

    // Successive filter changes that show some rows and hide others in one
    // run, and bring back rows hidden several runs before: the list's own
    // hidden state is read each time.
    void successiveFiltersShowAndHide() {
        const QStringList every{kMale, kFemale, kOther, kCollected};
        ClickTab(SingerListWidget::kMaleTab);
        QCOMPARE(VisibleIds(), (QStringList{kMale, kCollected}));
        ClickTab(SingerListWidget::kFemaleTab);
        QCOMPARE(VisibleIds(), QStringList{kFemale});
        Search(QStringLiteral("A"));
        QCOMPARE(VisibleIds(), QStringList());
        ClickTab(SingerListWidget::kAllTab);
        QCOMPARE(VisibleIds(), QStringList{kMale});
        QTest::keyClick(dock_->SearchWidget()->LineEdit(), Qt::Key_Backspace);
        QCOMPARE(VisibleIds(), every);
        Search(QStringLiteral("ab"));
        QCOMPARE(VisibleIds(), QStringList{kOther});
        ClickStarredBox();
        QCOMPARE(VisibleIds(), QStringList());
        QVERIFY(EmptyLabelShown());
        dock_->SearchWidget()->LineEdit()->clear();
        QCOMPARE(VisibleIds(), QStringList{kCollected});
        QVERIFY(!EmptyLabelShown());
        ClickStarredBox();
        QCOMPARE(VisibleIds(), every);
    }

    // ---- Stars ----

    void stars_data() {
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("starred");
        QTest::newRow("star one: appended") << QStringList{kCollected} << QStringList{kMale}
                                            << QStringList{kCollected, kMale} << QStringList{kMale, kCollected};
        QTest::newRow("star two: in click order")
            << QStringList{kCollected} << QStringList{kOther, kMale} << QStringList{kCollected, kOther, kMale}
            << QStringList{kMale, kOther, kCollected};
        QTest::newRow("clear the starred one") << QStringList{kCollected} << QStringList{kCollected} << QStringList()
                                               << QStringList();
        QTest::newRow("clear, star again: at the end")
            << QStringList{kCollected} << QStringList{kCollected, kMale, kCollected}
            << QStringList{kMale, kCollected} << QStringList{kMale, kCollected};
        QTest::newRow("star, clear, star: once")
            << QStringList{kCollected} << QStringList{kFemale, kFemale, kFemale} << QStringList{kCollected, kFemale}
            << QStringList{kFemale, kCollected};
        QTest::newRow("already listed: no duplicate")
            << QStringList{kCollected, kMale} << QStringList{kMale} << QStringList{kCollected, kMale}
            << QStringList{kMale, kCollected};
        QTest::newRow("listed twice: first occurrence removed")
            << QStringList{kMale, kCollected, kMale} << QStringList{kMale, kMale} << QStringList{kCollected, kMale}
            << QStringList{kCollected};
    }
    void stars() {
        QFETCH(QStringList, initial);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, starred);
        Settings()->SetValue(SingerCenter::kCollectGroup, SingerCenter::kCollectKey, initial);
        for (const QString& id : std::as_const(clicks)) {
            ClickStar(id);
        }
        QCOMPARE(StoredList(), stored);
        QStringList flagged;
        for (const auto& singer : SingerCenter::GetInstance()->GetSingerList()) {
            QCOMPARE(Row(singer->GetId())->StarBox()->isChecked(), singer->IsCollected());
            if (singer->IsCollected()) {
                flagged << singer->GetId();
            }
        }
        QCOMPARE(flagged, starred);
        // A star change does not run the filter.
        QCOMPARE(VisibleIds(), (QStringList{kMale, kFemale, kOther, kCollected}));
    }

    // Clearing the star of a singer missing from the list, or any star of a
    // singer the catalogue does not know, leaves the settings file alone (it
    // was removed: any write would bring it back).
    void starsThatWriteNothing_data() {
        QTest::addColumn<bool>("unknown_singer");
        QTest::newRow("cleared, not listed") << false;
        QTest::newRow("singer not in the catalogue") << true;
    }
    void starsThatWriteNothing() {
        QFETCH(bool, unknown_singer);
        QString id = kCollected;
        if (unknown_singer) {
            auto stranger = std::make_shared<AISinger>();
            stranger->SetId(QStringLiteral("s-stranger"));
            stranger->SetName(QStringLiteral("路人"));
            dock_->ShowSingerList({stranger});
            id = stranger->GetId();
        } else {
            Settings()->SetValue(SingerCenter::kCollectGroup, SingerCenter::kCollectKey, QStringList());
        }
        auto* settings = qobject_cast<LocalProvider*>(Settings()->GetProvider(ModelProvider::PROVIDER_LOCAL));
        QVERIFY(settings);
        const QString file = settings->GetSettingsFilePath();
        // Once the writes of the values stored so far have landed.
        QVERIFY(settings->WaitForWrites(10000));
        QFile::remove(file);
        QVERIFY(!QFile::exists(file));
        ClickStar(id);
        QVERIFY(settings->WaitForWrites(10000));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(Row(id)->GetSinger()->IsCollected(), unknown_singer);
    }

    // A collected singer's row starts with its star checked and reports
    // nothing; the first click reports once.
    void collectedRowStartsCheckedSilently() {
        const auto singer = SingerCenter::GetInstance()->GetSingerById(kCollected);
        ItemSingerListWidget row(singer);
        QSignalSpy changed(&row, &ItemSingerListWidget::SnSingerItemCollectStateChange);
        row.InitItem();
        QVERIFY(row.StarBox()->isChecked());
        QCOMPARE(changed.count(), 0);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QTest::mouseClick(row.StarBox(), Qt::LeftButton, {}, row.StarBox()->rect().center());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toString(), kCollected);
        QVERIFY(!singer->IsCollected());
    }

    // ---- The row ----

    void rowTexts_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("styles");
        QTest::newRow("two tags") << kMale << "AB晴" << "摇滚 | 温柔";
        QTest::newRow("one tag") << kOther << "雨ab" << "电子";
        QTest::newRow("empty tag list") << kFemale << "云 朵" << "流行 | 可爱";
    }
    void rowTexts() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, styles);
        QCOMPARE(Row(id)->NameLabel()->text(), name);
        QCOMPARE(Row(id)->StylesLabel()->text(), styles);
        QCOMPARE(Row(id)->Avatar()->BorderColor(), QColor(0xBC, 0xBE, 0xBF));
        QVERIFY(!Row(id)->Avatar()->pixmap().isNull());
    }

    void rowWithoutMetadata() {
        auto singer = std::make_shared<AISinger>();
        singer->SetId(QStringLiteral("s-bare"));
        singer->SetName(QStringLiteral("无标签"));
        singer->SetMetadata(nullptr);
        ItemSingerListWidget row(singer);
        row.InitItem();
        QCOMPARE(row.NameLabel()->text(), QStringLiteral("无标签"));
        QCOMPARE(row.StylesLabel()->text(), QStringLiteral("流行 | 可爱"));
        QVERIFY(!row.StarBox()->isChecked());
    }

    void hoverHint() {
        ItemSingerListWidget* row = Row(kFemale);
        const QPointF inside(10, 10);
        QEnterEvent enter(inside, row->mapTo(row->window(), inside), row->mapToGlobal(inside));
        QCoreApplication::sendEvent(row, &enter);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), kViewWaitMs);
        QCOMPARE(QToolTip::text(), QStringLiteral("双击或拖拽添加歌手"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), kViewWaitMs);
    }

    // A left press, then one move: a drag only beyond the drag distance
    // (the sum of both axes), never after a release or with another button.
    void drag_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("release_first");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("step");  // added to the press, in units of the drag distance
        QTest::addColumn<int>("extra");    // pixels beyond that, on the x axis
        QTest::addColumn<bool>("drags");
        const int left = Qt::LeftButton;
        QTest::newRow("exactly the distance, x") << left << false << QPoint(60, 30) << QPoint(1, 0) << 0 << false;
        QTest::newRow("one pixel more, x") << left << false << QPoint(60, 30) << QPoint(1, 0) << 1 << true;
        QTest::newRow("backwards, one more") << left << false << QPoint(60, 30) << QPoint(-1, 0) << -1 << true;
        QTest::newRow("split over both axes") << left << false << QPoint(60, 30) << QPoint(0, 1) << 1 << true;
        QTest::newRow("right button") << static_cast<int>(Qt::RightButton) << false << QPoint(60, 30) << QPoint(1, 0)
                                      << 5 << false;
        QTest::newRow("released in between") << left << true << QPoint(60, 30) << QPoint(1, 0) << 5 << false;
        QTest::newRow("press at the corner") << left << false << QPoint(0, 0) << QPoint(1, 1) << 5 << false;
    }
    void drag() {
        QFETCH(int, button);
        QFETCH(bool, release_first);
        QFETCH(QPoint, press);
        QFETCH(QPoint, step);
        QFETCH(int, extra);
        QFETCH(bool, drags);
        ItemSingerListWidget* row = Row(kMale);
        DragSeen seen;
        row->seams.run_drag = [&seen](QDrag* drag, Qt::DropActions actions) {
            ++seen.count;
            seen.formats = drag->mimeData()->formats();
            seen.payload = drag->mimeData()->data(MIME_TYPE_SINGER);
            seen.actions = actions;
            seen.hot_spot = drag->hotSpot();
            seen.pixmap_size = drag->pixmap().size();
            seen.pixmap_ratio = drag->pixmap().devicePixelRatio();
            return Qt::IgnoreAction;
        };
        const int distance = QApplication::startDragDistance();
        const QPoint to = press + step * distance + QPoint(extra, 0);
        const auto mouse_button = static_cast<Qt::MouseButton>(button);
        if (press.isNull()) {
            // QTest reads a null point as "the centre": the corner's press is
            // delivered as the window system would.
            QMouseEvent corner(QEvent::MouseButtonPress, QPointF(press), row->mapToGlobal(QPointF(press)),
                               mouse_button, mouse_button, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
            QSpontaneKeyEvent::setSpontaneous(&corner);
            qApp->notify(row, &corner);
        } else {
            QTest::mousePress(row, mouse_button, {}, press);
        }
        if (release_first) {
            QTest::mouseRelease(row, mouse_button, {}, press);
        }
        QTest::mouseMove(row, to);
        QTest::mouseRelease(row, mouse_button, {}, to);
        QCOMPARE(seen.count, drags ? 1 : 0);
        if (!drags) {
            return;
        }
        QCOMPARE(seen.formats, QStringList{QStringLiteral("application/x-Vynoa-Singer")});
        QCOMPARE(seen.payload, kMale.toUtf8());
        QCOMPARE(seen.actions, Qt::DropActions(Qt::MoveAction));
        const int avatar = row->Avatar()->width();
        QCOMPARE(seen.hot_spot, QPoint(to.x() - avatar / 2, to.y() - 20));
        const qreal ratio = row->devicePixelRatioF();
        QCOMPARE(seen.pixmap_size, QSize(static_cast<int>(ratio * avatar), static_cast<int>(ratio * avatar)));
        QCOMPARE(seen.pixmap_ratio, ratio);
        // The press was used up: a further move starts nothing.
        QTest::mouseMove(row, to + QPoint(distance * 2, 0));
        QCOMPARE(seen.count, 1);
    }

    void payloadHasOneFormat() {
        const std::unique_ptr<QMimeData> data(MakeSingerMimeData(QStringLiteral("歌手-1")));
        QCOMPARE(data->formats(), QStringList{QStringLiteral("application/x-Vynoa-Singer")});
        QCOMPARE(data->data(QStringLiteral("application/x-Vynoa-Singer")), QStringLiteral("歌手-1").toUtf8());
        QVERIFY(!data->hasText());
    }

    // A double-click with either button asks the track hub for a track sung
    // by the row's singer.
    void doubleClickAsksForATrack_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << static_cast<int>(Qt::LeftButton);
        QTest::newRow("right") << static_cast<int>(Qt::RightButton);
    }
    void doubleClickAsksForATrack() {
        QFETCH(int, button);
        QSignalSpy asked(TrackModuleService::GetInstance(),
                         qOverload<QString>(&TrackModuleService::SnCreateNewSingerTrackByMenu));
        test::DoubleClick(Row(kOther), QPoint(80, 30), static_cast<Qt::MouseButton>(button));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(0).toString(), kOther);
    }

    // ---- Avatars ----

    // The catalogue's notice for a singer whose picture is now in the cache
    // changes that row's picture only; a notice for an unknown id changes
    // nothing.
    void avatarNotice() {
        const auto male = SingerCenter::GetInstance()->GetSingerById(kMale);
        const QString path = male->GetLocalImagePath();
        QVERIFY(!path.isEmpty());
        QVERIFY(!QFileInfo::exists(path));
        QStringList ids;
        QList<QImage> before;
        for (int i = 0; i < dock_->ListWidget()->count(); ++i) {
            ids << dock_->RowAt(i)->GetSinger()->GetId();
            before << PixmapImage(dock_->RowAt(i)->Avatar());
        }
        QVERIFY(WritePicture(path, QColor(0, 200, 0)));
        emit SingerCenter::GetInstance()->SnPreparedSingerAvatarSuccess(QStringLiteral("s-nobody"));
        for (int i = 0; i < ids.size(); ++i) {
            QCOMPARE(PixmapImage(dock_->RowAt(i)->Avatar()), before.at(i));
        }
        emit SingerCenter::GetInstance()->SnPreparedSingerAvatarSuccess(kMale);
        for (int i = 0; i < ids.size(); ++i) {
            const QImage now = PixmapImage(dock_->RowAt(i)->Avatar());
            if (ids.at(i) == kMale) {
                QVERIFY(now != before.at(i));
                QCOMPARE(QColor(now.pixel(now.width() / 2, now.height() / 2)), QColor(0, 200, 0));
            } else {
                QCOMPARE(now, before.at(i));
            }
        }
        QVERIFY(QFile::remove(path));
    }

    // ---- A large list ----

    // 600 singers: the rows in view and no more are made; the wheel, turned
    // with the pointer resting over the list, scrolls to the end and back
    // with the rows following the view and at most kMaxKeptRows kept out of
    // it.
    void rowsFollowTheView() {
        dock_->ShowSingerList(Strangers(596));
        QListWidget* list = dock_->ListWidget();
        QCOMPARE(list->count(), 600);
        QTRY_COMPARE_WITH_TIMEOUT(dock_->MadeRowCount(), IndexesInView().size(), kViewWaitMs);
        CheckRowsFollowTheView();
        if (QTest::currentTestFailed()) {
            return;
        }
        QScrollBar* bar = list->verticalScrollBar();
        const QPoint over(list->viewport()->width() / 2, list->viewport()->height() / 2);
        // The pointer rests over the first row: as rows leave the view under
        // it, the row that comes under it is entered and shows its hint.
        QTest::mouseMove(dock_->RowAt(0), QPoint(60, 30));
        // Down in big turns, back up in small ones.
        for (const int notches : {-12, 3}) {
            const int end = notches < 0 ? bar->maximum() : bar->minimum();
            for (int turn = 0; turn < 2000 && bar->value() != end; ++turn) {
                const int before = bar->value();
                test::Wheel(list->viewport(), over, QPoint(0, 120 * notches));
                QVERIFY(bar->value() != before);
                CheckRowsFollowTheView();
                if (QTest::currentTestFailed()) {
                    return;
                }
            }
            QCOMPARE(bar->value(), end);
        }
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), kViewWaitMs);
        QCOMPARE(QToolTip::text(), QStringLiteral("双击或拖拽添加歌手"));
    }

    // A filter hides and shows entries; the rows of singers shown before and
    // after are the same widgets, and rows hidden by it are not deleted.
    void filterKeepsTheRows() {
        dock_->ShowSingerList(Strangers(96));
        CheckRowsFollowTheView();
        if (QTest::currentTestFailed()) {
            return;
        }
        QList<QPointer<ItemSingerListWidget>> rows;
        const QList<int> in_view = IndexesInView();
        for (const int i : in_view) {
            rows << dock_->MadeRowAt(i);
        }
        Search(QStringLiteral("歌手1"));
        QVERIFY(IndexesInView() != in_view);
        CheckRowsFollowTheView();
        if (QTest::currentTestFailed()) {
            return;
        }
        dock_->SearchWidget()->LineEdit()->clear();
        QCOMPARE(IndexesInView(), in_view);
        for (int k = 0; k < in_view.size(); ++k) {
            QVERIFY(rows.at(k));
            QCOMPARE(dock_->MadeRowAt(in_view.at(k)), rows.at(k).data());
        }
        CheckRowsFollowTheView();
        if (QTest::currentTestFailed()) {
            return;
        }
    }

    // Rows of the same picture file show one shared scaled copy of it.
    void rowsSharePictures() {
        // The three without an MD5 picture show the default one.
        const QPixmap shown = Row(kFemale)->Avatar()->pixmap();
        QVERIFY(!shown.isNull());
        QCOMPARE(Row(kOther)->Avatar()->pixmap().cacheKey(), shown.cacheKey());
        QCOMPARE(Row(kCollected)->Avatar()->pixmap().cacheKey(), shown.cacheKey());
        QCOMPARE(shown.size(), Row(kFemale)->Avatar()->size() * Row(kFemale)->devicePixelRatioF());
    }

    // A row paints a picture of its controls: after a star click and after
    // a new picture it paints what a row built in that state paints.
    void rowPaintsItsControlsAsTheyAre() {
        const auto male = SingerCenter::GetInstance()->GetSingerById(kMale);
        ItemSingerListWidget* row = Row(kMale);
        auto fresh_look = [&] {
            ItemSingerListWidget fresh(male, row->parentWidget());
            fresh.InitItem();
            fresh.setGeometry(row->geometry());
            fresh.show();
            return fresh.grab().toImage();
        };
        const QImage plain = row->grab().toImage();
        QCOMPARE(fresh_look(), plain);
        ClickStar(kMale);
        const QImage starred = row->grab().toImage();
        QVERIFY(starred != plain);
        QCOMPARE(fresh_look(), starred);
        const QString path = male->GetLocalImagePath();
        QVERIFY(WritePicture(path, QColor(0, 200, 0)));
        emit SingerCenter::GetInstance()->SnPreparedSingerAvatarSuccess(kMale);
        const QImage pictured = row->grab().toImage();
        QVERIFY(pictured != starred);
        QCOMPARE(fresh_look(), pictured);
        const QPoint avatar_centre = row->Avatar()->mapTo(row, row->Avatar()->rect().center());
        QCOMPARE(QColor(pictured.pixel(avatar_centre * row->devicePixelRatioF())), QColor(0, 200, 0));
        QVERIFY(QFile::remove(path));
    }

    // ---- Screen readers ----

    // Walking the accessibility tree finds one checkable list item per
    // singer, named by the singer's name and checked exactly for the
    // favourites, rows out of view (with no widget) included.
    void screenReaderSeesEverySinger() {
        dock_->ShowSingerList(Strangers(300));
        QVERIFY(dock_->MadeRowCount() < 100);
        const QHash<QString, QAccessibleInterface*> items = AccessibleItems(dock_.get());
        QCOMPARE(items.size(), dock_->ListWidget()->count());
        for (int i = 0; i < dock_->ListWidget()->count(); ++i) {
            const auto singer = static_cast<const SingerListItem*>(dock_->ListWidget()->item(i))->Singer();
            QAccessibleInterface* item = items.value(singer->GetName());
            QVERIFY2(item, qPrintable(singer->GetName()));
            QVERIFY(item->state().checkable);
            QCOMPARE(item->state().checked, singer->IsCollected());
        }
        QCOMPARE(items.value(QStringLiteral("星星"))->state().checked, true);
        QCOMPARE(items.value(QStringLiteral("云 朵"))->state().checked, false);
    }

    // The favourite state on the tree follows a star click, and the space
    // key on the list's current entry stars that singer through the row's
    // star as a click would (saved in the settings).
    void screenReaderFollowsTheStars() {
        ClickStar(kMale);
        QCOMPARE(AccessibleItems(dock_.get()).value(QStringLiteral("AB晴"))->state().checked, true);
        ClickStar(kCollected);
        QCOMPARE(AccessibleItems(dock_.get()).value(QStringLiteral("星星"))->state().checked, false);
        QCOMPARE(StoredList(), QStringList{kMale});

        QListWidget* list = dock_->ListWidget();
        list->setFocus();
        list->setCurrentRow(2);  // 雨ab
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(SingerCenter::GetInstance()->GetSingerById(kOther)->IsCollected());
        QVERIFY(Row(kOther)->StarBox()->isChecked());
        QCOMPARE(StoredList(), (QStringList{kMale, kOther}));
        QCOMPARE(AccessibleItems(dock_.get()).value(QStringLiteral("雨ab"))->state().checked, true);
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(!SingerCenter::GetInstance()->GetSingerById(kOther)->IsCollected());
        QCOMPARE(StoredList(), QStringList{kMale});
    }

    // The row itself carries its singer's name, its star the name "收藏"
    // and the favourite state.
    void rowCarriesNames() {
        ItemSingerListWidget* row = Row(kCollected);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row);
        QVERIFY(node);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("星星"));
        QAccessibleInterface* star = QAccessible::queryAccessibleInterface(row->StarBox());
        QCOMPARE(star->text(QAccessible::Name), QStringLiteral("收藏"));
        QVERIFY(star->state().checked);
    }

    // The search field and the starred-only box are on the tree below the
    // dock, named: the field by its placeholder, the box by what it does.
    void searchAndStarredBoxAreNamed_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("search") << "search" << int(QAccessible::EditableText) << QStringLiteral("搜索歌手");
        QTest::newRow("starred only") << "starred" << int(QAccessible::CheckBox) << QStringLiteral("只看收藏");
    }
    void searchAndStarredBoxAreNamed() {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        QObject* widget = control == QLatin1String("search") ? static_cast<QObject*>(dock_->SearchWidget()->LineEdit())
                                                             : dock_->CollectedBox();
        QAccessibleInterface* node = AccessibleNodeOf(dock_.get(), widget);
        QVERIFY(node);
        QCOMPARE(int(node->role()), role);
        QCOMPARE(node->text(QAccessible::Name), name);
    }

    // ---- Look ----

    void paintsSomething() {
        // The rows (#35383D), their texts and the controls on the #282C30 panel.
        const int painted = test::PaintedPixels(dock_.get(), QColor(0x28, 0x2C, 0x30));
        QVERIFY2(painted > 1000, qPrintable(QString::number(painted)));
    }
};

QTEST_MAIN(TestSingerListWidget)
#include "test_singer_list_widget.moc"
