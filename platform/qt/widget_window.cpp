#include "platform/qt/widget_window.h"

#include "platform/window.h"

#include <QEvent>
#include <QWidget>

namespace platform::qt {

WidgetWindow::WidgetWindow(QWidget *widget, std::string_view className, std::string_view title,
                           WindowProcedure procedure)
    : widget_(widget)
    , procedure_(std::move(procedure))
{
    // The procedure runs in this thread only, while this object lives (the window goes in the
    // destructor), so it may hold this.
    handle_ = platform::createWindow(
            className, title, [this](const Message &message) { return handleMessage(message); });
    if (widget_)
        widget_->installEventFilter(this);
    publishIconic();
}

WidgetWindow::~WidgetWindow()
{
    if (handle_)
        platform::destroyWindow(handle_);
    if (widget_)
        widget_->removeEventFilter(this);
}

std::int32_t WidgetWindow::handleMessage(const Message &message)
{
    // Only integers arrive from other processes; wParam of a show request is the command as the
    // sender's int, so it is taken back as one.
    if (message.message == WM_PLATFORM_SHOW && widget_)
        applyShowCommand(widget_, static_cast<std::int32_t>(message.wParam));
    else if (message.message == WM_PLATFORM_RAISE && widget_)
        bringToFront(widget_);
    return procedure_ ? procedure_(message) : 0;
}

bool WidgetWindow::applyShowCommand(QWidget *widget, std::int32_t showCommand)
{
    if (!widget)
        return false;
    const Qt::WindowStates state = widget->windowState();
    switch (showCommand) {
    case SW_HIDE:
        widget->hide();
        return true;
    case SW_SHOWNORMAL:
        widget->showNormal();
        bringToFront(widget);
        return true;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        widget->showMinimized();
        return true;
    case SW_SHOWMAXIMIZED:
        widget->showMaximized();
        bringToFront(widget);
        return true;
    case SW_SHOW:
        widget->show();
        bringToFront(widget);
        return true;
    case SW_RESTORE:
        // Out of the minimised state back to what it was before (maximised stays maximised);
        // a window that is not minimised goes back to its normal size.
        if (state & Qt::WindowMinimized)
            widget->setWindowState((state & ~Qt::WindowMinimized) | Qt::WindowActive);
        else
            widget->setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        widget->show();
        bringToFront(widget);
        return true;
    default:
        return false;
    }
}

void WidgetWindow::bringToFront(QWidget *widget)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    window->raise();
    window->activateWindow();
}

bool WidgetWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget_ && event->type() == QEvent::WindowStateChange)
        publishIconic();
    return QObject::eventFilter(watched, event);
}

void WidgetWindow::publishIconic()
{
    if (handle_ && widget_)
        platform::setIconic(handle_, widget_->isMinimized());
}

} // namespace platform::qt
