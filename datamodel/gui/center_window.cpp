/*
 * Places a window in the middle of the primary screen, measuring its frame and not only its
 * contents; without a screen the window stays put.
 */
#include "datamodel/gui/center_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CenterWindowOnScreen(QWidget *window)
{
    if (!window)
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize screenSize = screen->geometry().size();
    const QSize windowSize = window->frameGeometry().size();
    window->move((screenSize.width() - windowSize.width()) / 2,
                 (screenSize.height() - windowSize.height()) / 2);
}
