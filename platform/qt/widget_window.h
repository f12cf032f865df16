#pragma once

#include "platform/message.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <string_view>

namespace platform::qt {

// A platform window that stands for a top-level widget, so that other processes can find the
// widget by class name or title, send it messages and ask for it to be shown, restored or raised.
// The show and raise requests (WM_PLATFORM_SHOW, WM_PLATFORM_RAISE) are carried out on the widget
// before the procedure sees them; the minimised state others read with isIconic follows the
// widget's window state. The platform window belongs to the calling thread (the widget's) and is
// destroyed with this object. The widget is not owned; when it goes first, the requests are
// ignored.
class WidgetWindow : public QObject
{
    Q_OBJECT
public:
    WidgetWindow(QWidget *widget, std::string_view className, std::string_view title,
                 WindowProcedure procedure = {});
    ~WidgetWindow() override;
    WidgetWindow(const WidgetWindow &) = delete;
    WidgetWindow &operator=(const WidgetWindow &) = delete;

    // 0 when the window could not be created (the session cannot be used).
    WindowHandle handle() const { return handle_; }
    QWidget *widget() const { return widget_; }

    // Carries out a show command (SW_...) on a widget. False for a command this system does not
    // know, which leaves the widget as it is.
    static bool applyShowCommand(QWidget *widget, std::int32_t showCommand);
    // Brings the widget's window to the front and gives it the focus; a minimised window stays
    // minimised (callers that want it back ask for SW_RESTORE).
    static void bringToFront(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::int32_t handleMessage(const Message &message);
    void publishIconic();

    QPointer<QWidget> widget_;
    WindowProcedure procedure_;
    WindowHandle handle_ = 0;
};

} // namespace platform::qt
