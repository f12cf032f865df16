/*
 * Shows real dialogs off centre, centres them and compares the frame's corner with one computed
 * from the primary screen. The frame, not the client area, is what gets centred, so it is measured
 * only after the dialog is visible.
 */
#include "datamodel/gui/center_window.h"
#include "tests/platform_qt/qt_test_support.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace {

TEST(CenterWindowOnScreenTest, PutsTheWindowInTheMiddleKeepingItsSize)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Odd, even and wider than the screen. Without a border the last gives -41 / 2 = -20 for x.
    for (const QSize size : {QSize(301, 201), QSize(300, 200), QSize(screen.width() + 41, 50)}) {
        SCOPED_TRACE(size.width());
        QDialog dialog;
        dialog.resize(size);
        dialog.move(3, 7);
        dialog.show();
        ASSERT_TRUE(qktest::runQtUntil([&] { return dialog.isVisible(); }));
        const QSize frame = dialog.frameGeometry().size();
        const QSize before = dialog.size();

        CenterWindowOnScreen(&dialog);
        // Integer halves rounded toward zero, as for a window wider than the screen.
        EXPECT_EQ(dialog.frameGeometry().topLeft(),
                  QPoint((screen.width() - frame.width()) / 2,
                         (screen.height() - frame.height()) / 2));
        EXPECT_EQ(dialog.size(), before);
    }
    // Passes if the call returns.
    CenterWindowOnScreen(nullptr);
}

} // namespace
