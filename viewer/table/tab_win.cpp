#include "viewer/table/tab_win.h"

#include "viewer/plot/draw_window.h"

#include "viewer/core/channel_order_texts.h"
#include "viewer/core/command_ids.h"
#include "viewer/core/file_type_registration.h"
#include "viewer/core/scroll_codes.h"
#include "viewer/core/table_scroll.h"
#include "viewer/core/table_text.h"
#include "viewer/core/view_rules.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/dialogs/channel_order_dialog.h"
#include "viewer/dialogs/spec_display_dialog.h"
#include "viewer/document/test_document.h"
#include "viewer/plot/draw_window.h"
#include "viewer/remote/qk_dde_server.h"
#include "viewer/table/table_canvas.h"
#include "viewer/table/table_scroll_bars.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/qt/widget_window.h"
#include "platform/window.h"
#include "qklib/config.h"
#include "qklib/control_block.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t RefreshTimerId = 1;
constexpr std::uint32_t RefreshIntervalMs = 400;
constexpr int HeaderBlanks = 255;
constexpr int ClearingBlanks = 499;

const QColor RuleBlue(0, 0, 255);
const QColor WatermarkGrey(220, 220, 220);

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

} // namespace

TAB_WIN::TAB_WIN(TestDocument &document, QWidget *parent)
    : QWidget(parent)
    , document_(document)
{
    setFocusPolicy(Qt::StrongFocus);
    // The window colour behind the rows, as the table's texts are drawn over it.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    // The fixed font's character cell is the advance of a digit, which every character of a
    // fixed font shares; its widest glyph (maxWidth) can be three times that and would space
    // the columns far apart from the text drawn in them. The advance need not be a whole number
    // of pixels (7.19 for some fonts), while columns, scrolling and hit tests count whole
    // pixels: the letter spacing takes up the fraction, so that every character is drawn
    // exactly one cell on from the one before.
    tableFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontMetrics metrics(tableFont_);
    lineHeight_ = std::max(1, metrics.height() + metrics.leading());
    const qreal advance = QFontMetricsF(tableFont_).horizontalAdvance(QLatin1Char('0'));
    charWidth_ = std::max(1, qRound(advance));
    tableFont_.setLetterSpacing(QFont::AbsoluteSpacing, charWidth_ - advance);

    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    RegisterDataFileTypes(std::string_view(program.constData(), program.size()));

    connect(&document_, &TestDocument::loadStarting, this, &TAB_WIN::OnLoadStarting);
    connect(&document_, &TestDocument::loadFinished, this, &TAB_WIN::OnLoadFinished);
    connect(&document_, &TestDocument::cleared, this, &TAB_WIN::OnShownChanged);
    connect(&document_, &TestDocument::channelOrderChanged, this, [this] { update(); });
    connect(&document_, &TestDocument::printStateChanged, this, [this] { update(); });
    connect(&document_, &TestDocument::lineCountChanged, this, &TAB_WIN::OnLineCountChanged);
}

TAB_WIN::~TAB_WIN()
{
    StopTimer();
}

platform::WindowHandle TAB_WIN::Handle() const
{
    return window_ ? window_->handle() : 0;
}

void TAB_WIN::SetupWindow()
{
    if (!window_) {
        window_ = std::make_unique<platform::qt::WidgetWindow>(
                this, "TAB_WIN", "",
                [this](const platform::Message &message) { return WindowProc(message); });
    }
    const MX610 &library = document_.Library();
    library.InitMx610(Handle(), qklib::ControlBlock::ViewerProgram, 0);

    // A registered communications program brings the link up; the viewer waits for it without
    // a time limit. The wait also ends when that program goes (its status back to -1, or its
    // window gone), when the viewer is closed meanwhile, and on a quit request, which is put
    // back for the loop. The link status lives in shared memory, not in messages, so the wait
    // polls.
    if (library.GetCommStatus() != qklib::ControlBlock::LinkNone) {
        for (;;) {
            const std::int32_t status = library.GetCommStatus();
            if (status >= qklib::ControlBlock::LinkUp || status == qklib::ControlBlock::LinkNone)
                break;
            if (!platform::isWindow(library.GetWinHandle(qklib::ControlBlock::CommProgram))
                || cleanedUp_)
                break;
            platform::waitMessage(50);
            std::int32_t exitCode = 0;
            if (!platform::processPendingMessages(&exitCode)) {
                platform::postQuitMessage(exitCode);
                break;
            }
        }
    }

    // A close that came while the wait dispatched messages has cleaned the window up already:
    // nothing more is made or started, and the start ends.
    if (cleanedUp_)
        return;

    // The plot window object is made here, with this window as its parent (not yet created).

    // The column statistics window object is made here, on the channel order and the current
    // page (not yet created).

    document_.ResetDisplayGroups();
    UpdateScreenMenu();
    BuildContextMenu();

    // The shell's Open and Overlay of test files reach the viewer through its DDE service.
    ddeServer_ = std::make_unique<QKddeMLServer>(Handle(), "OstrelDDEServer", "System");
    ddeServer_->Register();

    frameWidth_ = window()->frameGeometry().width();
    platform::postMessage(Handle(), viewermsg::SetupDoneMessage, 0, 0);

    StartTimer();
    setupDone_ = true;
}

void TAB_WIN::CleanupWindow()
{
    cleanedUp_ = true;
    StopTimer();
    if (Handle() != 0)
        document_.Library().UnInitMx610(Handle());
    if (ddeServer_) {
        ddeServer_->Unregister();
        ddeServer_.reset();
    }
}

std::int32_t TAB_WIN::WindowProc(const platform::Message &message)
{
    switch (message.message) {
    case platform::WM_TIMER:
        if (message.wParam == RefreshTimerId)
            document_.RefreshStep();
        return 0;
    case platform::WM_COMMAND:
        if ((message.wParam & 0xFFFF) == cmd::CM_RECOMPUTESCROLL)
            UpdateScrollRanges();
        return 0;
    case viewermsg::SetupDoneMessage:
        emit setupFinished();
        return 0;
    case viewermsg::PlotWindowMessage:
        ShowPlotWindow(static_cast<int>(message.wParam));
        return 0;
    case viewermsg::ColumnWindowMessage:
        ShowColumnWindow(static_cast<int>(message.wParam));
        return 0;
    case viewermsg::ChannelOrderDialogMessage:
        OpenChannelDialog();
        return 0;
    case viewermsg::SpecDialogMessage:
        OpenSpecDialog();
        return 0;
    default:
        if (const MessageHandler handler = Find(message.message))
            return (this->*handler)(message);
        return 0;
    }
}

bool TAB_WIN::TakeActivationPending()
{
    const bool pending = activationPending_;
    activationPending_ = false;
    return pending;
}

int TAB_WIN::ShownPage() const
{
    return std::clamp(CurrentScreen, 0, DisplayGroupCount - 1);
}

void TAB_WIN::OnLoadStarting()
{
    topLine_ = 1;
    firstColumn_ = 0;
    horzPosition_ = 0;
}

void TAB_WIN::OnLoadFinished()
{
    // The page names come with the test.
    UpdateScreenMenu();
    if (Handle() != 0)
        platform::postMessage(Handle(), platform::WM_COMMAND, cmd::CM_RECOMPUTESCROLL, 0);
    else
        UpdateScrollRanges();
    update();
}

void TAB_WIN::OnShownChanged()
{
    UpdateScrollRanges();
    update();
}

void TAB_WIN::OnLineCountChanged(std::int32_t /*previous*/, std::int32_t lines)
{
    if (lines == 0) {
        // The controller's data emptied.
        OnShownChanged();
        return;
    }
    if (bars_ == nullptr) {
        update();
        return;
    }
    const std::int32_t target = tablescroll::VerticalMaximum(lines, visibleRows_);
    bars_->SetScrollRange(scroll::SB_VERT, 1, target, true);
    // Lines that fit in one window, more or fewer than before, are all drawn anew.
    if (lines < visibleRows_)
        update();
    if (target != topLine_) {
        const std::int32_t oldTop = topLine_;
        topLine_ = target;
        bars_->SetScrollPos(scroll::SB_VERT, topLine_, true);
        ScrollRows(oldTop);
    }
    emit positionChanged();
}

void TAB_WIN::ScrollRows(std::int32_t oldTop)
{
    const std::int64_t moved = std::int64_t(oldTop) - topLine_;
    if (std::llabs(moved) < std::max(1, visibleRows_ - tablescroll::HeaderRows))
        scroll(0, static_cast<int>(moved) * lineHeight_, rowsRect_);
    else
        update(rowsRect_);
}

void TAB_WIN::UpdateScrollRanges()
{
    // Showing or hiding one of the frame's bars resizes this window at once, and the resize
    // comes back here in the middle of setting the bars. The inner call only marks the ranges
    // stale; the outer one computes them again from the new size. Bars only come when room
    // goes and go when it comes, so this settles after a pass or two.
    if (updatingRanges_) {
        rangesStale_ = true;
        return;
    }
    updatingRanges_ = true;
    for (int pass = 0; pass < 4; ++pass) {
        rangesStale_ = false;
        UpdateScrollRangesOnce();
        if (!rangesStale_)
            break;
    }
    updatingRanges_ = false;
}

// The rows and columns that fit the window's present size, and the bars for them.
void TAB_WIN::UpdateScrollRangesOnce()
{
    const QRect client = rect();
    visibleRows_ = tablescroll::VisibleRows(client.height(), lineHeight_);
    visibleColumns_ = tablescroll::VisibleColumns(client.width(), charWidth_);
    clientRect_ = client;
    const int rowsTop = client.top() + tablescroll::HeaderRows * lineHeight_;
    rowsRect_ = QRect(client.left(), rowsTop, client.width(),
                      std::max(0, visibleRows_ - tablescroll::HeaderRows) * lineHeight_);

    if (bars_ == nullptr)
        return;
    if (!document_.IsDataLoaded()) {
        for (int bar : {scroll::SB_VERT, scroll::SB_HORZ}) {
            bars_->SetScrollRange(bar, 0, 0);
            bars_->SetScrollPos(bar, 0);
        }
        return;
    }
    const int verticalMax = tablescroll::VerticalMaximum(document_.LineCount(), visibleRows_);
    bars_->SetScrollRange(scroll::SB_VERT, 1, verticalMax);
    bars_->SetScrollPos(scroll::SB_VERT, topLine_);
    const int channels = document_.PageChannelCount(ShownPage());
    const int horizontalMax = tablescroll::HorizontalMaximum(channels, client.width(), charWidth_);
    bars_->SetScrollRange(scroll::SB_HORZ, 0, horizontalMax);
    bars_->SetScrollPos(scroll::SB_HORZ, horzPosition_);
    bars_->EnableScrollBar(scroll::SB_VERT, verticalMax != 1);
    bars_->EnableScrollBar(scroll::SB_HORZ, horizontalMax != 0);
}

void TAB_WIN::EvVScroll(int code, int thumbPosition)
{
    if (!document_.IsDataLoaded())
        return;
    const std::int32_t next = tablescroll::ScrollTopLine(code, topLine_, thumbPosition,
                                                         document_.LineCount(), visibleRows_);
    if (next == topLine_)
        return;
    const std::int32_t oldTop = topLine_;
    topLine_ = next;
    if (bars_ != nullptr)
        bars_->SetScrollPos(scroll::SB_VERT, topLine_);
    // Only the uncovered rows are painted again; a jump of a whole screen or more paints all.
    ScrollRows(oldTop);
    emit positionChanged();
}

void TAB_WIN::EvHScroll(int code, int thumbPosition)
{
    if (!document_.IsDataLoaded())
        return;
    const int channels = document_.PageChannelCount(ShownPage());
    // The horizontal range is the frame's bar; a window without a frame has no bar and takes
    // the range the bar would be given.
    int rangeMin = 0;
    int rangeMax = tablescroll::HorizontalMaximum(channels, clientRect_.width(), charWidth_);
    if (bars_ != nullptr)
        bars_->GetScrollRange(scroll::SB_HORZ, rangeMin, rangeMax);
    if (!forcedHScroll_ && rangeMin == 0 && rangeMax == 0)
        return;
    const tablescroll::ColumnPosition next
            = tablescroll::ScrollColumn(code, {firstColumn_, horzPosition_}, thumbPosition,
                                        channels, visibleColumns_, rangeMin, rangeMax);
    const int moved = firstColumn_ - next.firstColumn;
    const bool positionMoved = next.position != horzPosition_;
    firstColumn_ = next.firstColumn;
    horzPosition_ = next.position;
    if (moved == 0) {
        if (positionMoved && bars_ != nullptr)
            bars_->SetScrollPos(scroll::SB_HORZ, horzPosition_);
        return;
    }
    scroll(moved * tabletext::ColumnChars * charWidth_, 0, clientRect_);
    // The names and units rows are texts of their own, not cells of the columns: they are
    // made anew for the new first column rather than moved.
    update(QRect(clientRect_.left(), clientRect_.top(), clientRect_.width(),
                 tablescroll::HeaderRows * lineHeight_));
    if (bars_ != nullptr)
        bars_->SetScrollPos(scroll::SB_HORZ, horzPosition_);
    emit positionChanged();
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
    if (timerRunning_)
        return;
    if (platform::setTimer(Handle(), RefreshTimerId, RefreshIntervalMs) == 0) {
        platform::messageBox("Unable to allocate a system timer.\n"
                             "Automatic record updates will be unavailable.",
                             "Timer Error", platform::MB_ICONSTOP);
        return;
    }
    timerRunning_ = true;
}

void TAB_WIN::StopTimer()
{
    if (!timerRunning_)
        return;
    platform::killTimer(Handle(), RefreshTimerId);
    timerRunning_ = false;
}

void TAB_WIN::paintEvent(QPaintEvent *)
{
    if (!hasWatermarkFont_) {
        watermarkFont_ = makeWatermarkFont(lineHeight_, charWidth_);
        hasWatermarkFont_ = true;
    }
    QPainter painter(this);
    PainterCanvas canvas(painter, tableFont_, watermarkFont_, palette().color(QPalette::Base),
                         lineHeight_);
    PaintTable(canvas);
}

void TAB_WIN::resizeEvent(QResizeEvent *)
{
    UpdateScrollRanges();
    // A wider frame starts again at the first column; a change of height keeps it.
    if (bars_ != nullptr && window()->frameGeometry().width() != frameWidth_) {
        frameWidth_ = window()->frameGeometry().width();
        forcedHScroll_ = true;
        EvHScroll(scroll::SB_LEFT, 0);
        forcedHScroll_ = false;
    }
    watermarkFont_ = makeWatermarkFont(lineHeight_, charWidth_);
    hasWatermarkFont_ = true;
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
    const int h = lineHeight_;
    const int w = charWidth_;
    const int columnWidth = tabletext::ColumnChars * w;

    canvas.selectFont(TableCanvas::Font::Table);
    if (!document_.IsDataLoaded()) {
        canvas.fillClient(client);
        canvas.drawTextCentred(client, "No data file open", textColour);
        return;
    }

    const int page = ShownPage();
    const MX610 &library = document_.Library();
    const DisplayTable &display = document_.Display();
    // The page numbers are drawn on every paint, not only after the events that ask for a full
    // repaint: each paint is clipped to the part that needs it, and the numbers' place follows
    // the top line, so a partial paint draws the very pixels a full one would. Drawing them only
    // on a full repaint would lose them wherever the window is merely exposed again.
    {
        canvas.selectFont(TableCanvas::Font::Watermark);
        for (const tablescroll::PageMark &mark :
             tablescroll::PageMarks(topLine_, firstColumn_, h, w)) {
            const QRect box(mark.box.left, mark.box.top, mark.box.right - mark.box.left,
                            mark.box.bottom - mark.box.top);
            canvas.drawTextCentred(box, std::to_string(mark.number), WatermarkGrey);
        }
    }

    canvas.selectFont(TableCanvas::Font::Table);
    canvas.drawText(0, 0, tabletext::Blanks(HeaderBlanks), textColour, true);
    const std::string heading = tabletext::HeadingText(display.groups[page].name);
    canvas.drawText(
            tablescroll::HeadingX(w, canvas.textWidth(heading), horzPosition_, bars_ != nullptr),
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
    for (int c = 0; c < visibleColumns_; ++c) {
        const int index = tablescroll::TableIndex(page, firstColumn_, c, display.fill);
        if (index < 0)
            continue;
        const std::uint16_t channel = display.entries[index];
        tabletext::HeaderCell cell;
        if (channel != EmptySlot) {
            cell.empty = false;
            cell.name = view::LibraryText(library.GetChannelName(channel, qklib::LoadedSource));
            cell.units = view::LibraryText(library.GetChannelUnits(channel, qklib::LoadedSource));
            columns.push_back({c, channel});
        }
        header.push_back(std::move(cell));
    }
    const tabletext::HeaderRows names = tabletext::HeaderLines(header);
    // Every header row is cleared across the window first: the page numbers behind the rows
    // follow the top line, and vertical scrolling moves only the data rows, so whatever of them
    // showed beside a short names row would stay there.
    canvas.drawText(0, h, tabletext::Blanks(ClearingBlanks), textColour, true);
    canvas.drawText(0, 2 * h, tabletext::Blanks(ClearingBlanks), textColour, true);
    canvas.drawText(0, h, names.names, textColour, true);
    canvas.drawText(0, 2 * h, names.units, textColour, true);
    canvas.drawText(0, 3 * h, tabletext::Blanks(ClearingBlanks), textColour, true);
    canvas.drawText(0, 4 * h, tabletext::Blanks(ClearingBlanks), textColour, true);

    const int shift = bars_ != nullptr ? horzPosition_ * columnWidth : 0;
    for (int r = 0; r < visibleRows_ - tablescroll::HeaderRows; ++r) {
        if (!tablescroll::DataRowVisible(r, h, client.top(), client.top() + client.height()))
            continue;
        const std::int64_t line = std::int64_t(topLine_) + r;
        const int y = (r + tablescroll::HeaderRows) * h;
        if (line > document_.LineCount()) {
            canvas.drawText(0, y, " ", textColour, false);
            continue;
        }
        const std::int32_t answer
                = library.LoadStoredDataFrame(static_cast<std::int32_t>(line), 0);
        if (answer == 0) {
            std::vector<tabletext::RowCell> cells;
            for (const Column &column : columns) {
                cells.push_back(
                        {column.column,
                         library.GetChannelValue(qklib::LoadedSource, column.channel),
                         library.GetChannelFormat(column.channel, qklib::LoadedSource) & 0xFF});
            }
            canvas.drawText(0, y, tabletext::DataRow(cells, visibleColumns_), textColour, false);
        } else if (answer == -1) {
            // Comments shift with the columns.
            canvas.drawText(-shift, y,
                            tabletext::CommentRow(view::LibraryText(library.GetCommentLine())),
                            textColour, false);
        } else {
            canvas.drawText(0, y, " ", textColour, false);
        }
    }

    canvas.drawText(0, visibleRows_ * h, tabletext::Blanks(HeaderBlanks), textColour, true);

    for (int row : tablescroll::RuleRows(topLine_)) {
        const int y = tablescroll::RuleY(row, h);
        canvas.drawLine(client.left(), y, client.right(), y, RuleBlue);
    }
}

int TAB_WIN::RunModal(QDialog &dialog)
{
    return modalRunner_ ? modalRunner_(dialog) : dialog.exec();
}

std::string TAB_WIN::ChannelOrderTarget() const
{
    // Save writes into the saved file shown; without one the dialogs stand on the active test
    // group.
    return document_.IsSavedFileShown()
            ? document_.FilePath()
            : regparam::Read(document_.Library(), channelordertext::SessionFileParameter);
}

template<typename Dialog, typename... Arguments>
void TAB_WIN::RunChannelOrderDialog(Dialog *&open, Arguments &&...arguments)
{
    if (open != nullptr) {
        open->raise();
        open->activateWindow();
        return;
    }
    std::array<std::uint8_t, ChannelOrderBlockSize> copy = document_.ChannelOrder();
    Dialog dialog(this, copy, document_.Library(), qklib::LoadedSource,
                  std::forward<Arguments>(arguments)...);
    connect(&dialog, &Dialog::applied, this, [this, &dialog] {
        std::array<std::uint8_t, ChannelOrderBlockSize> applied {};
        dialog.GetChannelOrder(applied);
        document_.ApplyChannelOrder(applied);
    });
    connect(&dialog, &Dialog::pageChosen, this, &TAB_WIN::OnShowScreen);
    open = &dialog;
    const int result = RunModal(dialog);
    open = nullptr;
    if (result == QDialog::Accepted)
        document_.ApplyChannelOrder(copy);
}

void TAB_WIN::OpenChannelDialog()
{
    // Only a saved file shown can be saved into; Load and Apply work either way.
    RunChannelOrderDialog(channelDialog_, true, ChannelOrderTarget(),
                          document_.IsSavedFileShown());
}

void TAB_WIN::OpenSpecDialog()
{
    RunChannelOrderDialog(specDialog_, ChannelOrderTarget());
}

void TAB_WIN::OnShowScreen(int page)
{
    // The dialogs told of the page do not answer with it; should one ever do, the page is
    // already being shown and the answer ends here.
    if (showingScreen_ || page < 0 || page >= DisplayGroupCount)
        return;
    showingScreen_ = true;
    CurrentScreen = page;
    emit screenShown(page);
    UpdateScrollRanges();
    forcedHScroll_ = true;
    EvHScroll(scroll::SB_LEFT, 0);
    forcedHScroll_ = false;
    update();
    if (channelDialog_ != nullptr)
        channelDialog_->SelectPage(page);
    if (specDialog_ != nullptr)
        specDialog_->SelectPage(page);
    if (plotWindow_ != nullptr)
        plotWindow_->PostBuildPlot(page);
    showingScreen_ = false;
}
