#include "viewer/table/tab_win.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/file_type_registration.h"
#include "viewer/app/ostrel_app.h"
#include "viewer/core/scroll_codes.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/table/table_canvas.h"
#include "viewer/core/table_scroll.h"
#include "viewer/core/table_text.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/core/viewer_settings.h"

#include "datamodel/mx610.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/files.h"
#include "platform/qt/widget_window.h"
#include "platform/window.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

TAB_WIN *TheDataWindow = nullptr;

namespace {

constexpr std::uint32_t RefreshTimerId = 1;
constexpr std::uint32_t RefreshIntervalMs = 400;
// Data source 1 of the interface library: the process's loaded test.
constexpr std::int32_t LoadedTest = 1;
constexpr int HeaderBlanks = 255;
constexpr int ClearingBlanks = 499;

const QColor RuleBlue(0, 0, 255);
const QColor WatermarkGrey(220, 220, 220);

std::string libraryText(const char *text)
{
    return text ? std::string(text) : std::string();
}

// The page of the channel order that the table shows.
int shownPage()
{
    return std::clamp(CurrentScreen, 0, DisplayGroupCount - 1);
}

struct KeyScroll
{
    bool vertical = true;
    int code = 0;
};

std::optional<KeyScroll> keyScroll(int key, bool control)
{
    switch (key) {
    case Qt::Key_PageUp:
        return KeyScroll {true, control ? scroll::SB_TOP : scroll::SB_PAGEUP};
    case Qt::Key_PageDown:
        return KeyScroll {true, control ? scroll::SB_BOTTOM : scroll::SB_PAGEDOWN};
    case Qt::Key_End:
        return KeyScroll {false, scroll::SB_RIGHT};
    case Qt::Key_Home:
        return KeyScroll {false, scroll::SB_LEFT};
    case Qt::Key_Left:
        return KeyScroll {false, control ? scroll::SB_PAGELEFT : scroll::SB_LINELEFT};
    case Qt::Key_Right:
        return KeyScroll {false, control ? scroll::SB_PAGERIGHT : scroll::SB_LINERIGHT};
    case Qt::Key_Up:
        return KeyScroll {true, scroll::SB_LINEUP};
    case Qt::Key_Down:
        return KeyScroll {true, scroll::SB_LINEDOWN};
    default:
        return std::nullopt;
    }
}

// The page numbers stand large and light behind the table; their size follows the table font
// only, so it is made once per resize.
QFont makeWatermarkFont(int lineHeight, int charWidth)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, 33 * lineHeight));
    font.setWeight(QFont::ExtraLight);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    const int natural = QFontMetrics(font).averageCharWidth();
    if (natural > 0)
        font.setStretch(std::clamp(100 * 18 * charWidth / natural, 1, 4000));
    return font;
}

// The rows and columns that fit the window's present size, and the frame's bars for them.
void updateScrollRangesOnce(TAB_WIN &window)
{
    SDIDecFrame *const frame = window.Frame();
    const QRect client = window.rect();
    window.visibleRows = tablescroll::VisibleRows(client.height(), window.lineHeight);
    window.visibleColumns = tablescroll::VisibleColumns(client.width(), window.charWidth);
    window.clientRect = client;
    const int rowsTop = client.top() + tablescroll::HeaderRows * window.lineHeight;
    window.rowsRect
            = QRect(client.left(), rowsTop, client.width(),
                    std::max(0, window.visibleRows - tablescroll::HeaderRows) * window.lineHeight);

    if (frame == nullptr)
        return;
    if (!window.dataLoaded) {
        for (int bar : {scroll::SB_VERT, scroll::SB_HORZ}) {
            frame->SetScrollRange(bar, 0, 0);
            frame->SetScrollPos(bar, 0);
        }
        return;
    }
    const int verticalMax = tablescroll::VerticalMaximum(window.lineCount, window.visibleRows);
    frame->SetScrollRange(scroll::SB_VERT, 1, verticalMax);
    frame->SetScrollPos(scroll::SB_VERT, window.topLine);
    const int channels
            = channelorder::readChannelPage(window.channelOrder, shownPage()).channelCount();
    const int horizontalMax
            = tablescroll::HorizontalMaximum(channels, client.width(), window.charWidth);
    frame->SetScrollRange(scroll::SB_HORZ, 0, horizontalMax);
    frame->SetScrollPos(scroll::SB_HORZ, window.horzPosition);
    frame->EnableScrollBar(scroll::SB_VERT, verticalMax != 1);
    frame->EnableScrollBar(scroll::SB_HORZ, horizontalMax != 0);
}

} // namespace

TAB_WIN::TAB_WIN(QWidget *parent)
    : QWidget(parent)
{
    TheDataWindow = this;
    setFocusPolicy(Qt::StrongFocus);
    // The window colour behind the rows, as the table's texts are drawn over it.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    tableFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontMetrics metrics(tableFont);
    lineHeight = std::max(1, metrics.height() + metrics.leading());
    charWidth = std::max(1, metrics.maxWidth());

    if (Mx610 != nullptr) {
        std::vector<char> block(ChannelOrderBlockSize, '\0');
        Mx610->ReadChannelOrder(nullptr, block.data());
        std::copy(block.begin(), block.end(), channelOrder.begin());
    }

    const std::string prompt = ReadViewerValue("Prompt to del avg file", "1", 512);
    promptDeleteAvg = !platform::equalsIgnoringCase(prompt, "0");

    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    RegisterDataFileTypes(std::string_view(program.constData(), program.size()));
}

TAB_WIN::~TAB_WIN()
{
    StopTimer();
    if (TheDataWindow == this)
        TheDataWindow = nullptr;
}

platform::WindowHandle TAB_WIN::Handle() const
{
    return window_ ? window_->handle() : 0;
}

void TAB_WIN::SetupWindow(ostrelApp *app)
{
    application = app;
    if (!window_) {
        window_ = std::make_unique<platform::qt::WidgetWindow>(
                this, "TAB_WIN", "",
                [this](const platform::Message &message) { return WindowProc(message); });
    }
    if (Mx610 != nullptr) {
        Mx610->InitMx610(Handle(), 3, 0);

        // A registered communications program brings the link up; the viewer waits for it
        // without a time limit. The wait also ends when that program goes (its status back to
        // -1, or its window gone), when the viewer is closed meanwhile, and on a quit request,
        // which is put back for the loop. The link status lives in shared memory, not in
        // messages, so the wait polls.
        if (Mx610->GetCommStatus() != -1) {
            for (;;) {
                const std::int32_t status = Mx610->GetCommStatus();
                if (status >= 100 || status == -1)
                    break;
                if (!platform::isWindow(Mx610->GetWinHandle(1)) || cleanedUp)
                    break;
                platform::waitMessage(50);
                std::int32_t exitCode = 0;
                if (!platform::processPendingMessages(&exitCode)) {
                    platform::postQuitMessage(exitCode);
                    break;
                }
            }
        }
    }

    // A close that came while the wait dispatched messages has cleaned the window up already:
    // nothing more is made or started, and the start ends.
    if (cleanedUp)
        return;

    // The plot window object is made here, with this window as its parent (not yet created).

    // The column statistics window object is made here, on the channel order and the current
    // page (not yet created).

    ResetDisplayGroups();
    // The View menu's page items take the page names, and the context menu is filled, here.

    // The DDE server "OstrelDDEServer", topic "System", is made on this window and registered
    // here.

    if (frame_ != nullptr)
        frameRect = frame_->frameGeometry();

    platform::postMessage(Handle(), viewermsg::SetupDoneMessage, 0, 0);
    if (frame_ != nullptr)
        platform::postMessage(frame_->Handle(), platform::WM_COMMAND, cmd::CM_REBUILDTOOLS, 0);

    StartTimer();
    setupDone = true;
}

void TAB_WIN::CleanupWindow()
{
    cleanedUp = true;
    StopTimer();
    if (Mx610 != nullptr && Handle() != 0)
        Mx610->UnInitMx610(Handle());
    // The DDE server is unregistered and deleted here.
}

std::int32_t TAB_WIN::WindowProc(const platform::Message &message)
{
    switch (message.message) {
    case platform::WM_TIMER:
        if (message.wParam == RefreshTimerId)
            AutoRefreshTick();
        return 0;
    case platform::WM_COMMAND:
        if ((message.wParam & 0xFFFF) == cmd::CM_RECOMPUTESCROLL)
            UpdateScrollRanges();
        return 0;
    case viewermsg::SetupDoneMessage:
        if (frame_ != nullptr)
            frame_->RunPendingRemoteView();
        return 0;
    default:
        return 0;
    }
}

int TAB_WIN::DataKind() const
{
    if (!dataLoaded)
        return 0;
    return IsCurrentTestShown() ? 1 : 2;
}

void TAB_WIN::ResetDisplayGroups()
{
    ResetDisplayTable(display);
}

void TAB_WIN::BuildDisplayGroups()
{
    BuildDisplayTable(display, channelOrder, [](std::uint16_t channel) {
        return Mx610 != nullptr && Mx610->IsChannelValid(channel, LoadedTest) != 0;
    });
}

int TAB_WIN::ComputePageCounts()
{
    const int pages = PrintedPageCount(lineCount, printColumnData != 0);
    printedPages = static_cast<std::uint16_t>(std::min(pages, 0xFFFF));
    groupCount = DisplayGroupCountOf(display.fill);
    return printedPages;
}

void TAB_WIN::UpdateScrollRanges()
{
    // Showing or hiding one of the frame's bars resizes this window at once, and the resize
    // comes back here in the middle of setting the bars. The inner call only marks the ranges
    // stale; the outer one computes them again from the new size. Bars only come when room
    // goes and go when it comes, so this settles after a pass or two.
    static bool updating = false;
    static bool stale = false;
    if (updating) {
        stale = true;
        return;
    }
    updating = true;
    for (int pass = 0; pass < 4; ++pass) {
        stale = false;
        updateScrollRangesOnce(*this);
        if (!stale)
            break;
    }
    updating = false;
}

void TAB_WIN::EvVScroll(int code, int thumbPosition)
{
    if (!dataLoaded)
        return;
    const std::int32_t next
            = tablescroll::ScrollTopLine(code, topLine, thumbPosition, lineCount, visibleRows);
    if (next == topLine)
        return;
    const std::int64_t moved = std::int64_t(topLine) - next;
    topLine = next;
    if (frame_ != nullptr)
        frame_->SetScrollPos(scroll::SB_VERT, topLine);
    // Only the uncovered rows are painted again; a jump of a whole screen or more paints all.
    if (std::llabs(moved) < std::max(1, visibleRows - tablescroll::HeaderRows))
        scroll(0, static_cast<int>(moved) * lineHeight, rowsRect);
    else
        update(rowsRect);
    if (application != nullptr)
        application->ShowPageNumber();
    fullRepaint = 1;
}

void TAB_WIN::EvHScroll(int code, int thumbPosition)
{
    if (!dataLoaded)
        return;
    const int channels = channelorder::readChannelPage(channelOrder, shownPage()).channelCount();
    // The horizontal range is the frame's bar; a window without a frame has no bar and takes
    // the range the bar would be given.
    int rangeMin = 0;
    int rangeMax = tablescroll::HorizontalMaximum(channels, clientRect.width(), charWidth);
    if (frame_ != nullptr)
        frame_->GetScrollRange(scroll::SB_HORZ, rangeMin, rangeMax);
    if (!forcedHScroll && rangeMin == 0 && rangeMax == 0)
        return;
    const tablescroll::ColumnPosition next
            = tablescroll::ScrollColumn(code, {firstColumn, horzPosition}, thumbPosition, channels,
                                        visibleColumns, rangeMin, rangeMax);
    const int moved = firstColumn - next.firstColumn;
    const bool positionMoved = next.position != horzPosition;
    firstColumn = next.firstColumn;
    horzPosition = next.position;
    if (moved == 0) {
        if (positionMoved && frame_ != nullptr)
            frame_->SetScrollPos(scroll::SB_HORZ, horzPosition);
        return;
    }
    scroll(moved * tabletext::ColumnChars * charWidth, 0, clientRect);
    if (frame_ != nullptr)
        frame_->SetScrollPos(scroll::SB_HORZ, horzPosition);
    if (application != nullptr)
        application->ShowPageNumber();
    fullRepaint = 1;
}

void TAB_WIN::EvKeyDown(int key, bool control)
{
    const std::optional<KeyScroll> command = keyScroll(key, control);
    if (!command)
        return;
    if (command->vertical)
        EvVScroll(command->code, 0);
    else
        EvHScroll(command->code, 0);
}

void TAB_WIN::StartTimer()
{
    if (timerRunning)
        return;
    if (platform::setTimer(Handle(), RefreshTimerId, RefreshIntervalMs) == 0) {
        platform::messageBox("Unable to allocate a system timer.\n"
                             "Automatic record updates will be unavailable.",
                             "Timer Error", platform::MB_ICONSTOP);
        return;
    }
    timerRunning = true;
}

void TAB_WIN::StopTimer()
{
    if (!timerRunning)
        return;
    platform::killTimer(Handle(), RefreshTimerId);
    timerRunning = false;
}

void TAB_WIN::paintEvent(QPaintEvent *)
{
    if (!hasWatermarkFont) {
        watermarkFont = makeWatermarkFont(lineHeight, charWidth);
        hasWatermarkFont = true;
    }
    QPainter painter(this);
    PainterCanvas canvas(painter, tableFont, watermarkFont, palette().color(QPalette::Base),
                         lineHeight);
    PaintTable(canvas);
}

void TAB_WIN::resizeEvent(QResizeEvent *)
{
    UpdateScrollRanges();
    // A wider frame starts again at the first column; a change of height keeps it.
    if (frame_ != nullptr && frame_->frameGeometry().width() != frameRect.width()) {
        frameRect = frame_->frameGeometry();
        forcedHScroll = true;
        EvHScroll(scroll::SB_LEFT, 0);
        forcedHScroll = false;
    }
    watermarkFont = makeWatermarkFont(lineHeight, charWidth);
    hasWatermarkFont = true;
    fullRepaint = 1;
    update();
}

void TAB_WIN::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (!keyScroll(event->key(), control)) {
        QWidget::keyPressEvent(event);
        return;
    }
    EvKeyDown(event->key(), control);
    event->accept();
}

void TAB_WIN::PaintTable(TableCanvas &canvas)
{
    const QColor textColour = palette().color(QPalette::Text);
    const QRect client = rect();
    const int h = lineHeight;
    const int w = charWidth;
    const int columnWidth = tabletext::ColumnChars * w;

    canvas.selectFont(TableCanvas::Font::Table);
    if (!dataLoaded) {
        canvas.fillClient(client);
        canvas.drawTextCentred(client, "No data file open", textColour);
        // Every load asks for a full repaint of its own.
        fullRepaint = 0;
        return;
    }

    const int page = shownPage();
    // The page numbers are drawn on every paint, not only after the events that ask for a full
    // repaint: each paint is clipped to the part that needs it, and the numbers' place follows
    // the top line, so a partial paint draws the very pixels a full one would. Drawing them only
    // on a full repaint would lose them wherever the window is merely exposed again.
    {
        canvas.selectFont(TableCanvas::Font::Watermark);
        for (const tablescroll::PageMark &mark :
             tablescroll::PageMarks(topLine, firstColumn, h, w)) {
            const QRect box(mark.box.left, mark.box.top, mark.box.right - mark.box.left,
                            mark.box.bottom - mark.box.top);
            canvas.drawTextCentred(box, std::to_string(mark.number), WatermarkGrey);
        }
    }

    canvas.selectFont(TableCanvas::Font::Table);
    canvas.drawText(0, 0, tabletext::Blanks(HeaderBlanks), textColour, true);
    const std::string heading = tabletext::HeadingText(display.groups[page].name);
    canvas.drawText(
            tablescroll::HeadingX(w, canvas.textWidth(heading), horzPosition, frame_ != nullptr),
            0, heading, RuleBlue, true);

    // The channels of the shown columns; a column whose slot lies beyond the group shows
    // nothing at all.
    struct Column
    {
        int column;
        std::uint16_t channel;
    };
    std::vector<Column> columns;
    std::vector<tabletext::HeaderCell> header;
    for (int c = 0; c < visibleColumns; ++c) {
        const int index = tablescroll::TableIndex(page, firstColumn, c, display.fill);
        if (index < 0)
            continue;
        const std::uint16_t channel = display.entries[index];
        tabletext::HeaderCell cell;
        if (channel != EmptySlot && Mx610 != nullptr) {
            cell.empty = false;
            cell.name = libraryText(Mx610->GetChannelName(channel, LoadedTest));
            cell.units = libraryText(Mx610->GetChannelUnits(channel, LoadedTest));
            columns.push_back({c, channel});
        }
        header.push_back(std::move(cell));
    }
    const tabletext::HeaderRows names = tabletext::HeaderLines(header);
    canvas.drawText(0, h, names.names, textColour, true);
    canvas.drawText(0, 2 * h, names.units, textColour, true);
    canvas.drawText(0, 3 * h, tabletext::Blanks(ClearingBlanks), textColour, true);
    canvas.drawText(0, 4 * h, tabletext::Blanks(ClearingBlanks), textColour, true);

    const int shift = frame_ != nullptr ? horzPosition * columnWidth : 0;
    for (int r = 0; r < visibleRows - tablescroll::HeaderRows; ++r) {
        if (!tablescroll::DataRowVisible(r, h, client.top(), client.top() + client.height()))
            continue;
        const std::int64_t line = std::int64_t(topLine) + r;
        const int y = (r + tablescroll::HeaderRows) * h;
        if (line > lineCount || Mx610 == nullptr) {
            canvas.drawText(0, y, " ", textColour, false);
            continue;
        }
        const std::int32_t answer = Mx610->LoadStoredDataFrame(static_cast<std::int32_t>(line), 0);
        if (answer == 0) {
            std::vector<tabletext::RowCell> cells;
            for (const Column &column : columns) {
                cells.push_back({column.column, Mx610->GetChannelValue(LoadedTest, column.channel),
                                 Mx610->GetChannelFormat(column.channel, LoadedTest) & 0xFF});
            }
            canvas.drawText(0, y, tabletext::DataRow(cells, visibleColumns), textColour, false);
        } else if (answer == -1) {
            // Comments shift with the columns.
            canvas.drawText(-shift, y, tabletext::CommentRow(libraryText(Mx610->GetCommentLine())),
                            textColour, false);
        } else {
            canvas.drawText(0, y, " ", textColour, false);
        }
    }

    canvas.drawText(0, visibleRows * h, tabletext::Blanks(HeaderBlanks), textColour, true);

    for (int row : tablescroll::RuleRows(topLine)) {
        const int y = tablescroll::RuleY(row, h);
        canvas.drawLine(client.left(), y, client.right(), y, RuleBlue);
    }
    fullRepaint = 0;
}
