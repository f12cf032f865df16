#include "viewer/table/tab_win.h"

#include "viewer/core/viewer_globals.h"
#include "viewer/document/test_document.h"
#include "viewer/table/col_avg_window.h"

#include <QMetaObject>
#include <QPointer>

void TAB_WIN::ShowColumnWindow(int /*wParam*/)
{
    // The message turns the window on or off, whoever sends it.
    if (columnWindow_ != nullptr) {
        ColAvgWindow *window = columnWindow_;
        columnWindow_ = nullptr;
        DismissWindow(window);
        return;
    }
    auto *window = new ColAvgWindow(this, document_, CurrentScreen);
    columnWindow_ = window;
    // Closing from the window itself closes this one only: a request still queued when the
    // window is gone, or another has opened meanwhile, is dropped.
    window->setCloseRequest([this, target = QPointer<ColAvgWindow>(window)] {
        QMetaObject::invokeMethod(
                this,
                [this, target] {
                    if (target && columnWindow_ == target)
                        ShowColumnWindow(0);
                },
                Qt::QueuedConnection);
    });
    // A finished load makes the statistics stale and computes them again; a cleared test
    // closes the window; another page shows that page's report. The connections go with it.
    connect(&document_, &TestDocument::loadFinished, window, [window] {
        window->MarkStale();
        window->Post(ColAvgWindow::RecalcColumnsMessage, 0);
    });
    connect(&document_, &TestDocument::cleared, window, [this, window] {
        if (columnWindow_ == window)
            ShowColumnWindow(0);
    });
    connect(this, &TAB_WIN::screenShown, window, [window](int page) {
        window->Post(ColAvgWindow::SelectPageMessage, std::uint32_t(page));
    });
    window->SetupWindow();
    window->show();
}
