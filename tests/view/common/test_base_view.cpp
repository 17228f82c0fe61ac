// The shared view bodies: every view reaches the same process-wide toast and
// the busy overlay of its own window, so two views of one window showing the
// overlay share one, either one's hide ends it, and a view's end leaves both
// alone; a view of another window has its own.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "view/common/BaseViewInterface.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VNLoading.h"
#include "view/common/VnToast.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

namespace {

class PlainView : public QWidget, public BaseViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface)
public:
    explicit PlainView(QWidget* parent = nullptr) : QWidget(parent) {}
    void InitView() override {}
    void InitConnect() override {}
};

int VisibleOverlays() {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (const VNLoading* overlay : window->findChildren<VNLoading*>()) {
            count += overlay->isVisible();
        }
    }
    return count;
}

}  // namespace

class TestBaseView : public test::ViewTestCase {
    Q_OBJECT

private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void viewsShareOneOverlay() {
        PlainView first;
        first.resize(300, 200);
        first.show();
        auto* second = new PlainView(&first);
        first.ShowLoading();
        second->ShowLoading();
        QCOMPARE(VisibleOverlays(), 1);
        VNLoading* overlay = VNLoading::Find(&first);
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(overlay->parentWidget(), &first);
        delete second;  // a view's end leaves the overlay to the others
        QVERIFY(overlay->isVisible());
        first.HideLoading();
        QCOMPARE(VisibleOverlays(), 0);
        first.HideLoading();  // hiding a hidden overlay does nothing
        QCOMPARE(VisibleOverlays(), 0);
    }

    void viewsOfTwoWindowsHaveTwoOverlays() {
        PlainView first;
        PlainView other;
        first.show();
        other.show();
        first.ShowLoading();
        other.ShowLoading();
        QCOMPARE(VisibleOverlays(), 2);
        other.HideLoading();
        QCOMPARE(VisibleOverlays(), 1);
        QVERIFY(VNLoading::Find(&first)->isVisible());
        first.HideLoading();
        QCOMPARE(VisibleOverlays(), 0);
    }

    void toastGoesToTheSharedToast() {
        PlainView view;
        VnToast* toast = VnToast::GetInstance();
        view.ShowToast(QString(), 2);
        QVERIFY(!toast->IsShowing());
        view.ShowToast(QStringLiteral("已保存"), 2);
        QVERIFY(toast->IsShowing());
    }

    void castThroughTheMetaObjectSystem() {
        PlainView view;
        QObject* object = &view;
        QCOMPARE(qobject_cast<BaseViewInterface*>(object), static_cast<BaseViewInterface*>(&view));
    }
};

QTEST_MAIN(TestBaseView)
#include "test_base_view.moc"
