#pragma once
// The screens the offscreen platform gives a test in place of its one
// 800 x 800 screen. Called from the test class's static initMain, which
// QTest runs before the application is made:
//
//     static void initMain() {
//         test::UseOffscreenScreens({{"laptop", QRect(0, 0, 1280, 720)},
//                                    {"monitor", QRect(1280, 0, 1920, 1080)}});
//     }
//
// The first screen is the primary one. Nothing on another platform.

#include <QList>
#include <QRect>
#include <QString>

namespace vynoa::test {

struct OffscreenScreen {
    QString name;
    QRect geometry;
};

void UseOffscreenScreens(const QList<OffscreenScreen>& screens);

}  // namespace vynoa::test
