#include "datamodel/gui/center_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>

namespace {

// Lives as the window's child and goes with it.
class ShowCentring : public QObject
{
public:
    explicit ShowCentring(QWidget *window)
        : QObject(window)
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous())
            CenterWindowOnScreen(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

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

void CenterOnShow(QWidget *window)
{
    if (!window)
        return;
    window->installEventFilter(new ShowCentring(window));
}
