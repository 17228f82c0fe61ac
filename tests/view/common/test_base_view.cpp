// The shared view bodies: every view reaches the same process-wide toast and
// busy overlay, so two views showing the overlay share one, either one's hide
// ends it, and a view's end leaves both alone.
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
    void InitView() override {}
    void InitConnect() override {}
};

int VisibleOverlays() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += qobject_cast<VNLoading*>(widget) != nullptr && widget->isVisible();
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
        auto* second = new PlainView;
        first.ShowLoading();
        second->ShowLoading();
        QCOMPARE(VisibleOverlays(), 1);
        QVERIFY(VNLoading::GetInstance()->isVisible());
        delete second;  // a view's end leaves the overlay to the others
        QVERIFY(VNLoading::GetInstance()->isVisible());
        first.HideLoading();
        QCOMPARE(VisibleOverlays(), 0);
        first.HideLoading();  // hiding a hidden overlay does nothing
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
