#pragma once
// What the process-wide toast (VnToast) shows, for view tests:
//
//     test::ClearToasts();
//     QTest::mouseClick(button, Qt::LeftButton);
//     QCOMPARE(test::ShownToast(), QStringLiteral("请登录后再进行创作哦~"));
//
// UI thread.

#include <QString>

namespace vynoa::test {

// The text on screen, or an empty text while no toast is shown.
QString ShownToast();
// The kind of the text on screen, read from its icon (kinds 0 and 1 share
// one and read as kInfo), or -1 while no toast is shown.
int ShownToastKind();
// Ends the toast on screen only; the next one waiting, if any, shows.
void CloseShownToast();
// Ends the toast on screen and every one waiting behind it.
void ClearToasts();

}  // namespace vynoa::test
