// The diagnostic log windows: their forms, the 4096-character limit, lines
// sent by type from any thread, and rendering lines reaching the
// rendering-log window through the message handler.
#include <QtTest>

#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>

#include <functional>

#include "models/diagnostics/AppMessageHandler.h"
#include "models/log/AppLogLine.h"
#include "models/module/ToolsModuleService.h"
#include "view/diagnostics/AppLogMonitorWidget.h"
#include "view/diagnostics/AppMonitorControl.h"
#include "view/diagnostics/LogcatRenderingWidget.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

// Puts both kinds of log window behind one small struct so that the same table-driven checks run
// on either, then tests the other ways in: a control that looks windows up by type, and the Qt
// message handler. Lines enter through an append operation and are read back as the view's plain
// text, where an appended line ends with a line break. The two thread tests wait for their worker
// to end first and poll the view afterwards, because the appends happen when this thread's event
// loop turns.
Q_LOGGING_CATEGORY(lcMonitorTest, "vynoa.test.monitor")

namespace {

using Append = std::function<void(const QString&)>;

// One of the two windows, driven through its own append operation.
struct LogWindow {
    // Owns the window. The view pointer and the pointer captured by append belong to this widget
    // and are valid only while it lives.
    std::unique_ptr<QWidget> widget;
    QPlainTextEdit* view = nullptr;
    Append append;
};

// Any kind other than "application" gives the rendering window, so a misspelt kind in a table is
// not reported here.
LogWindow MakeWindow(const QString& kind) {
    LogWindow window;
    if (kind == QLatin1String("application")) {
        auto* widget = new AppLogMonitorWidget();
        window.widget.reset(widget);
        window.view = widget->LogView();
        // Capturing the raw pointer works because the widget is on the heap: returning the struct
        // moves the unique_ptr, not the widget.
        window.append = [widget](const QString& line) { widget->AppendLog(line); };
    } else {
        auto* widget = new LogcatRenderingWidget();
        window.widget.reset(widget);
        window.view = widget->LogView();
        window.append = [widget](const QString& line) { widget->SlReceiveRenderingLog(line); };
    }
    return window;
}

// Needs both the cursor at the end and the scroll bar at its maximum. When the text fits the view,
// value and maximum are both 0 and only the cursor says something.
bool ShowsNewestLine(QPlainTextEdit* view) {
    return view->textCursor().atEnd() && view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum();
}

}  // namespace

class TestLogMonitors : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void forms_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<QString>("view_name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("application") << "application" << "vynoa__AppLogMonitorWidget"
                                     << "log_text" << QSize(540, 700) << QSize(540, 700);
        // The minimum height of 0 leaves this window's height unbounded below, while the
        // application window cannot shrink under its initial size.
        QTest::newRow("rendering") << "rendering" << "vynoa__LogcatRenderingWidget"
                                   << "logcat_et_" << QSize(800, 300) << QSize(800, 0);
    }

    void forms() {
        QFETCH(QString, kind);
        QFETCH(QString, object_name);
        QFETCH(QString, view_name);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        const LogWindow window = MakeWindow(kind);
        QCOMPARE(window.widget->objectName(), object_name);
        // The title is the object name without its seven-character prefix, so
        // "vynoa__AppLogMonitorWidget" gives "AppLogMonitorWidget".
        QCOMPARE(window.widget->windowTitle(), object_name.mid(QStringLiteral("vynoa__").size()));
        QCOMPARE(window.widget->size(), size);
        QCOMPARE(window.widget->minimumSize(), minimum);
        QCOMPARE(window.view->objectName(), view_name);
        QVERIFY(window.view->isReadOnly());
        QVERIFY(window.view->toPlainText().isEmpty());
    }

    // Past 4096 characters the next line empties the view first; at exactly
    // 4096 it is appended.
    void limit_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("filled");
        QTest::addColumn<bool>("emptied");
        for (const char* kind : {"application", "rendering"}) {
            // The two sizes are neighbours on purpose: 4096 is the largest that still takes
            // another line, 4097 the smallest that empties the view.
            QTest::addRow("%s at the limit", kind) << kind << 4096 << false;
            QTest::addRow("%s past the limit", kind) << kind << 4097 << true;
        }
    }

    void limit() {
        QFETCH(QString, kind);
        QFETCH(int, filled);
        QFETCH(bool, emptied);
        const LogWindow window = MakeWindow(kind);
        // Lines of 63 characters and a line break.
        const QString line(63, QLatin1Char('a'));
        // Stops one line short of the target or less. For 4096 it ends at 63 lines, 4032
        // characters, and the rest is 63; for 4097 it ends at 64 lines, 4096 characters, and the
        // rest is 0, so an empty line adds just its line break.
        while (window.view->toPlainText().size() + 64 < filled) {
            window.append(line);
        }
        const int rest = filled - static_cast<int>(window.view->toPlainText().size()) - 1;
        window.append(QString(rest, QLatin1Char('b')));
        QCOMPARE(window.view->toPlainText().size(), filled);

        window.append(QStringLiteral("newest"));
        if (emptied) {
            QCOMPARE(window.view->toPlainText(), QStringLiteral("newest\n"));
        } else {
            // Six letters of "newest" and its line break make the 7.
            QCOMPARE(window.view->toPlainText().size(), filled + 7);
            QVERIFY(window.view->toPlainText().endsWith(QStringLiteral("newest\n")));
        }
        // The scroll bar's range depends on the laid-out viewport, so the window is shown before
        // the scroll position is checked.
        window.widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.widget.get()));
        window.append(QStringLiteral("shown"));
        QVERIFY(ShowsNewestLine(window.view));
    }

    // The rendering log's tall lines: every line continues the first
    // block's format, also after the view has been emptied.
    void renderingLinesKeepTheirHeight() {
        LogcatRenderingWidget window;
        const QString line(1000, QLatin1Char('r'));
        // A line adds 1001 characters. Four make 4004, so the fifth is still appended and gives
        // 5005; the sixth then empties the view first and about 1001 remain.
        for (int i = 0; i < 6; ++i) {
            window.SlReceiveRenderingLog(line);
        }
        QTextDocument* document = window.LogView()->document();
        QVERIFY(document->characterCount() < 4096);  // emptied on the way
        // The walk includes the empty block after the last line break, which is where the next
        // line would go.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
            QCOMPARE(block.blockFormat().lineHeight(), 40.0);
            QCOMPARE(block.blockFormat().bottomMargin(), 20.0);
        }
    }

    void controlRoutesByType() {
        AppMonitorControl control;
        AppLogMonitorWidget* application = control.GetMonitors().value(AppMonitorControl::APP_LOG);
        QVERIFY(application);
        QVERIFY(!application->isVisible());

        control.receiveWidgetMsg(AppMonitorControl::APP_LOG, QStringLiteral("first"));
        QCOMPARE(application->LogView()->toPlainText(), QStringLiteral("first\n"));

        // A type without a window shows nothing and keeps an empty entry.
        const auto unknown = static_cast<AppMonitorControl::MONITOR_TYPE>(3);
        control.receiveWidgetMsg(unknown, QStringLiteral("nowhere"));
        QCOMPARE(control.GetMonitors().size(), 2);
        // value() returns null for a missing key as well, so contains() is what proves that the
        // entry exists.
        QVERIFY(control.GetMonitors().contains(unknown));
        QCOMPARE(control.GetMonitors().value(unknown), nullptr);
        QCOMPARE(application->LogView()->toPlainText(), QStringLiteral("first\n"));
    }

    // Lines sent from another thread are appended on the UI thread.
    void controlTakesLinesFromAnyThread() {
        AppMonitorControl control;
        AppLogMonitorWidget* application = control.GetMonitors().value(AppMonitorControl::APP_LOG);
        std::unique_ptr<QThread> worker(QThread::create([&control] {
            for (int i = 0; i < 3; ++i) {
                emit control.notifyWidgetMsg(AppMonitorControl::APP_LOG, QStringLiteral("line %1").arg(i));
            }
        }));
        worker->start();
        // wait() does not turn this thread's event loop, so the lines show up during the polling
        // below. It also keeps the control, captured by reference, alive for the worker.
        QVERIFY(worker->wait(60000));
        QTRY_COMPARE_WITH_TIMEOUT(application->LogView()->toPlainText(),
                                  QStringLiteral("line 0\nline 1\nline 2\n"), 30000);
    }

    // Whoever opens the rendering-log window connects it to the tools hub:
    // a rendering line logged on a worker thread then shows up in it.
    void renderingWindowShowsHandlerLines() {
        LogcatRenderingWidget window;
        connect(ToolsModuleService::GetInstance(), &ToolsModuleService::SnSendRenderingLog, &window,
                &LogcatRenderingWidget::SlReceiveRenderingLog);
        const QString line = AppLogLine("LOG_CAT_RENDERING", "vynoa::WRSingingTask::Run", 40, "8.1 wave");
        // The handler is process-wide. It is put back once the wait is over and before the first
        // check that could leave the function, so a failure does not pass it on to later output.
        QtMessageHandler previous = qInstallMessageHandler(&AppMessageHandler);
        std::unique_ptr<QThread> worker(QThread::create([&line] {
            // Without noquote() QDebug would put the QString in quotes and escape it, and the line
            // would no longer start with its tag.
            qCInfo(lcMonitorTest).noquote() << line;
            qCInfo(lcMonitorTest).noquote() << "[LOG_CAT_NETWORK][x:1][ThreadId1]not shown";
        }));
        worker->start();
        const bool ended = worker->wait(60000);
        qInstallMessageHandler(previous);
        QVERIFY(ended);
        // Both messages were logged before this comparison starts, so the exact match also shows
        // that the network line was left out.
        QTRY_COMPARE_WITH_TIMEOUT(window.LogView()->toPlainText(), line + QLatin1Char('\n'), 30000);
    }
};

QTEST_MAIN(TestLogMonitors)
#include "test_log_monitors.moc"
