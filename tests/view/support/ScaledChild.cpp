/*
 * Reruns this test program for one function at a given scale, passing the scale and a marker
 * through the child's environment.
 */
#include "view/support/ScaledChild.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTest>

namespace vynoa::test {

namespace {

constexpr char kScaledChildVariable[] = "VYNOA_TEST_SCALED_CHILD";

}  // namespace

bool IsScaledChild() {
    return qEnvironmentVariableIsSet(kScaledChildVariable);
}

void AddScaleRows() {
    QTest::addColumn<QString>("scale");
    QTest::newRow("100 %") << QStringLiteral("1");
    QTest::newRow("150 %") << QStringLiteral("1.5");
    QTest::newRow("200 %") << QStringLiteral("2");
}

ChildResult RunFunctionAtScale(const QString& function, const QString& scale, int timeout_ms) {
    // Without this stop, a function that names itself would start children without end.
    if (IsScaledChild()) {
        ChildResult refused;
        refused.err = "a scaled child runs no child of its own";
        return refused;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the variable's presence is tested, so its value does not matter.
    environment.insert(QLatin1String(kScaledChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    return RunChild(QCoreApplication::applicationFilePath(), {function}, environment, timeout_ms);
}

}  // namespace vynoa::test
