/*
 * Shows column statistics as text and lets the user choose the line range and the kind of figure.
 * Work runs through messages the window posts to itself: SetupWindow or a new range posts a
 * recalculation, which settles the range, refills the two lists, computes the reports if they are
 * stale and then posts the command that shows one. The reports are kept by page and mode, so
 * changing either only picks another stored text. The range and mode also live in the settings,
 * which carry a chosen range from the lists to the recalculation.
 */
#include "viewer/table/col_avg_window.h"

#include "viewer/controls/combo.h"
#include "viewer/controls/qk_edit.h"
#include "viewer/core/app_commands.h"
#include "viewer/document/test_document.h"

#include "datamodel/help.h"
#include "platform/message_box.h"
#include "support/channel_page.h"
#include "support/registry_values.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QStringList>

#include <algorithm>

namespace {

// The same number that Command() in the header passes; if the two differed, Message would drop the
// menu commands.
constexpr std::uint32_t WmCommand = 0x111;
constexpr int PageCount = channelorder::PageCount;
constexpr std::uint32_t HelpContext = 114;
// The most a stored value may hold, terminator included: the window's work text.
constexpr std::uint32_t ValueSize = 1000;
constexpr int Width = 300;
constexpr int HeightInBaseUnits = 18;

constexpr std::string_view ModeValue = "ColumnInfoMode";
constexpr std::string_view PersistValue = "ColumnAvgRngPersist";
constexpr std::string_view FirstValue = "ColumnAvgRngMin";
constexpr std::string_view LastValue = "ColumnAvgRngMax";

// A decimal setting, its default written back when missing; none when it cannot be read.
std::optional<std::int32_t> ReadNumber(std::string_view name, std::string_view fallback)
{
    std::string text(fallback);
    if (!GetSuiteRegString(OstrelSettingsKey, name, text, ValueSize, true))
        return std::nullopt;
    return columnstats::ParseDecimal(text);
}

void WriteNumber(std::string_view name, std::int32_t value)
{
    SetSuiteRegString(OstrelSettingsKey, name, std::to_string(value));
}

QString Shown(const std::string &report)
{
    // The reports keep their CR LF line ends; the text area breaks lines on LF alone.
    QString text = QString::fromStdString(report);
    text.remove(QLatin1Char('\r'));
    return text;
}

} // namespace

ColAvgWindow::ColAvgWindow(QWidget *dataWindow, TestDocument &document, int page,
                           columnreport::ColumnLibrary library)
    : QMainWindow(dataWindow, Qt::Window)
    , dataWindow_(dataWindow)
    , document_(document)
    , library_(library.source.loadFrame ? std::move(library)
                                        : columnreport::BoundColumnLibrary(document.Library()))
    , page_(std::clamp(page, 0, PageCount - 1))
{
    setWindowTitle(QStringLiteral("Column Data"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    const QPoint corner = dataWindow_ ? dataWindow_->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    setGeometry(corner.x(), corner.y(), Width, HeightInBaseUnits * fontMetrics().height());

    const std::optional<std::int32_t> mode = ReadNumber(ModeValue, "0");
    // A missing, negative or too large stored mode falls back to 0. ShowReport indexes with mode_
    // unclamped, so it has to be valid from here on, and BuildMenu below already marks the item
    // that belongs to it.
    mode_ = mode && *mode >= 0 && *mode < columnreport::ModeCount ? *mode : 0;

    auto *client = new QWidget(this);
    edit_ = new QK_EDIT(client, EditId, QString());
    firstList_ = new COMBO(client, FirstListId);
    lastList_ = new COMBO(client, LastListId);
    edit_->setReadOnly(true);
    // Qt emits activated only for a user's choice, so filling the lists or setting their index in
    // code does not start another recalculation.
    connect(firstList_, &QComboBox::activated, this, [this](int) { RangeChosen(); });
    connect(lastList_, &QComboBox::activated, this, [this](int) { RangeChosen(); });
    setCentralWidget(client);
    BuildMenu();
    recompute_ = true;
}

ColAvgWindow::~ColAvgWindow() = default;

void ColAvgWindow::BuildMenu()
{
    QMenu *display = menuBar()->addMenu(QStringLiteral("&Display"));
    const struct
    {
        const char *text;
        const char *key;
        int id;
    } items[] = {{"&Averages\tAlt+A", "Alt+A", CmAverages},
                 {"Mi&nimums\tAlt+N", "Alt+N", CmMinimums},
                 {"&Maximums\tAlt+M", "Alt+M", CmMaximums},
                 {"Maintain &Range", nullptr, CmMaintainRange}};
    for (const auto &item : items) {
        QAction *action = display->addAction(QString::fromLatin1(item.text));
        // Qt flips a checkable action's mark on a click before triggered arrives. Choosing the
        // mode already shown would thus clear its mark; the UpdateCheckMarks call in SetMode sets
        // it again.
        action->setCheckable(true);
        // Qt's shortcuts match a letter in either case, as the table's two entries did.
        if (item.key != nullptr)
            action->setShortcut(QKeySequence(QString::fromLatin1(item.key)));
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { Command(id); });
        // Slots follow the command ids, not the menu order: Minimums is the second item but has id
        // 2702, so it goes to slot 2702 - 2700 = 2. UpdateCheckMarks uses the same formula.
        const int slot = id == CmMaintainRange ? 3 : id - CmAverages;
        displayActions_[std::size_t(slot)] = action;
        if (id == CmMaximums || id == CmMaintainRange)
            display->addSeparator();
    }
    QAction *close = display->addAction(QStringLiteral("&Close Window\tAlt+F4"));
    connect(close, &QAction::triggered, this, [this] { Command(CmCloseWindow); });
    connect(display, &QMenu::aboutToShow, this, [this] { UpdateCheckMarks(); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction *contents = help->addAction(QStringLiteral("&Contents\tF1"));
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    connect(contents, &QAction::triggered, this, [this] { Command(CmHelpContents); });
    QAction *usingHelp = help->addAction(QStringLiteral("&Using help"));
    connect(usingHelp, &QAction::triggered, this, [this] { Command(CmUsingHelp); });
    UpdateCheckMarks();
}

// Call once after construction, since a Qt widget takes only one layout. The posted 0 leaves it to
// the Maintain Range setting whether the stored range is kept.
void ColAvgWindow::SetupWindow()
{
    auto *layout = new QGridLayout(centralWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(firstList_, 0, 0);
    layout->addWidget(lastList_, 0, 1);
    layout->addWidget(edit_, 1, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
    Post(RecalcColumnsMessage, 0);
}

void ColAvgWindow::Message(std::uint32_t message, std::uint32_t wParam)
{
    if (message == RecalcColumnsMessage) {
        Recalc(wParam != 0);
        return;
    }
    if (message == SelectPageMessage) {
        // The comparison is unsigned, so a negative page cast to wParam becomes a huge number and
        // is turned away too.
        if (wParam >= std::uint32_t(PageCount))
            return;
        page_ = int(wParam);
        // The lists show values of the page's first channel, so they change with the page although
        // the range does not.
        FillRangeLists();
        Post(WmCommand, CmShowReport);
        return;
    }
    if (message != WmCommand)
        return;
    // The command id is the low word: 0x00010A8C gives 0x0A8C, which is 2700, CmAverages.
    switch (int(wParam & 0xFFFF)) {
    case CmShowReport:
        ShowReport();
        return;
    case CmAverages:
        SetMode(columnreport::Averages);
        return;
    case CmMaximums:
        SetMode(columnreport::Maximums);
        return;
    case CmMinimums:
        SetMode(columnreport::Minimums);
        return;
    case CmMaintainRange:
        ToggleMaintainRange();
        return;
    case CmCloseWindow:
        RequestClose();
        return;
    case CmHelpContents:
        ShowHelpContext(appcmd::HelpFile, HelpContext);
        return;
    case CmUsingHelp:
        ShowHelpContents(appcmd::WindowsHelpFile);
        return;
    default:
        return;
    }
}

// The message runs later from the event loop, in the order posted, so the caller finishes first.
// With the window as context object, Qt drops messages still queued when it is destroyed.
void ColAvgWindow::Post(std::uint32_t message, std::uint32_t wParam)
{
    QMetaObject::invokeMethod(
            this, [this, message, wParam] { Message(message, wParam); }, Qt::QueuedConnection);
}

columnstats::LineRange ColAvgWindow::Range(int page) const
{
    return ranges_[std::size_t(std::clamp(page, 0, PageCount - 1))];
}

// Out-of-range arguments are clamped, so page 12 reads page 9. The reference is to the stored
// text, which the next computation replaces.
const std::string &ColAvgWindow::Report(int page, int mode) const
{
    return reports_[std::size_t(std::clamp(page, 0, PageCount - 1))]
                   [std::size_t(std::clamp(mode, 0, columnreport::ModeCount - 1))];
}

const columnstats::PageStatistics &ColAvgWindow::Statistics(int page) const
{
    return statistics_[std::size_t(std::clamp(page, 0, PageCount - 1))];
}

// Relies on the report modes being numbered in the order of the command ids: CmMaximums -
// CmAverages = 1 has to be the mode Maximums. Maintain Range has no member; its state is read from
// the settings at each call.
bool ColAvgWindow::IsChecked(int id) const
{
    if (id >= CmAverages && id <= CmMinimums)
        return mode_ == id - CmAverages;
    if (id == CmMaintainRange)
        return ReadNumber(PersistValue, "0").value_or(0) != 0;
    return false;
}

void ColAvgWindow::UpdateCheckMarks()
{
    for (int id : {CmAverages, CmMaximums, CmMinimums, CmMaintainRange}) {
        const int slot = id == CmMaintainRange ? 3 : id - CmAverages;
        if (QAction *action = displayActions_[std::size_t(slot)])
            action->setChecked(IsChecked(id));
    }
}

void ColAvgWindow::SetBusy(bool busy)
{
    for (QWidget *widget :
         {dataWindow_, static_cast<QWidget *>(edit_), static_cast<QWidget *>(firstList_),
          static_cast<QWidget *>(lastList_)}) {
        // The owner may be null; the constructor allows for that as well.
        if (widget == nullptr)
            continue;
        if (busy)
            widget->setCursor(Qt::WaitCursor);
        else
            widget->unsetCursor();
    }
}

// The order matters: the range must be settled before the lists select it and before
// CalcColumnStats reads it. When nothing is stale, the stored reports are reused.
void ColAvgWindow::Recalc(bool keep)
{
    setWindowTitle(QStringLiteral("Calculating..."));
    edit_->setPlainText(QStringLiteral("Calculating..."));
    SetBusy(true);
    LoadColumnRange(keep);
    FillRangeLists();
    if (recompute_) {
        CalcColumnStats();
        recompute_ = false;
    }
    setWindowTitle(QStringLiteral("Column Data"));
    SetBusy(false);
    Post(WmCommand, CmShowReport);
}

void ColAvgWindow::LoadColumnRange(bool keep)
{
    const std::int32_t lines = library_.lineCount();
    const bool persist = keep || ReadNumber(PersistValue, "0").value_or(0) != 0;
    const columnstats::LineRange range = columnstats::ResolveRange(
            persist, ReadNumber(FirstValue, "1"), ReadNumber(LastValue, "1"), lines);
    // All pages share one range, and writing it back keeps the settings equal to what the lists
    // show.
    ranges_.fill(range);
    WriteNumber(FirstValue, range.first);
    WriteNumber(LastValue, range.last);
}

void ColAvgWindow::FillRangeLists()
{
    const std::uint16_t x
            = channelorder::readChannelPage(document_.ChannelOrder(), page_).channels[0];
    const int xDecimals = library_.decimals(x);
    const std::int32_t lines = library_.lineCount();
    const std::vector<columnstats::RangeLine> items
            = columnstats::ReadRangeLines(library_.source, x, lines);
    QStringList texts;
    texts.reserve(qsizetype(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        texts.push_back(QString::fromStdString(
                columnreport::RangeItemText(std::int32_t(i + 1), items[i], xDecimals)));
    for (COMBO *list : {firstList_, lastList_}) {
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(texts);
    }
    SelectRangeItems();
}

void ColAvgWindow::SelectRangeItems()
{
    const columnstats::LineRange range = ranges_[std::size_t(page_)];
    const auto select = [](COMBO *list, std::int32_t line) {
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(line >= 1 && line <= list->count() ? line - 1 : -1);
    };
    select(firstList_, range.first);
    select(lastList_, range.last);
}

void ColAvgWindow::RangeChosen()
{
    const std::int32_t first = firstList_->currentIndex() + 1;
    const std::int32_t last = lastList_->currentIndex() + 1;
    // Equal ends pass and give a range of one line. On a refusal the lists go back to ranges_,
    // which still holds the previous range.
    if (last < first) {
        platform::messageBox("Invalid range selected.", "Column Data Error...",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION
                                     | platform::MB_TASKMODAL);
        SelectRangeItems();
        return;
    }
    WriteNumber(FirstValue, first);
    WriteNumber(LastValue, last);
    recompute_ = true;
    Post(RecalcColumnsMessage, 1);
}

// Computes all pages and modes in one pass. Without data ComputePage is skipped and the statistics
// stay at their defaults, but the channel count and numbers are still filled in before PageReports
// gets them.
void ColAvgWindow::CalcColumnStats()
{
    const std::string testLine = columnreport::TestLine(document_.FilePath());
    const bool noData
            = document_.DataKind() != TestDocument::Kind::SavedFile && document_.LineCount() == 0;
    for (int p = 0; p < PageCount; ++p) {
        const channelorder::ChannelPage page
                = channelorder::readChannelPage(document_.ChannelOrder(), p);
        const std::span<const std::uint16_t> channels(page.channels.data(),
                                                      std::size_t(page.channelCount()));
        statistics_[std::size_t(p)] = noData
                ? columnstats::PageStatistics {}
                : columnstats::ComputePage(library_.source, channels, ranges_[std::size_t(p)]);
        columnstats::PageStatistics &stats = statistics_[std::size_t(p)];
        if (noData) {
            stats.channelCount = int(channels.size());
            std::copy(channels.begin(), channels.end(), stats.channels.begin());
        }
        reports_[std::size_t(p)]
                = columnreport::PageReports(library_, stats, testLine, page.name, noData);
    }
}

void ColAvgWindow::ShowReport()
{
    edit_->setPlainText(Shown(reports_[std::size_t(page_)][std::size_t(mode_)]));
}

void ColAvgWindow::SetMode(int mode)
{
    mode_ = mode;
    WriteNumber(ModeValue, mode);
    UpdateCheckMarks();
    Post(WmCommand, CmShowReport);
}

// Only the setting changes here; the range on show stays until a later recalculation reads it.
void ColAvgWindow::ToggleMaintainRange()
{
    const bool persist = ReadNumber(PersistValue, "0").value_or(0) != 0;
    WriteNumber(PersistValue, persist ? 0 : 1);
    UpdateCheckMarks();
}

void ColAvgWindow::RequestClose()
{
    if (closeRequest_)
        closeRequest_();
    else
        hide();
}

// Ignoring the event keeps Qt from closing the window itself, so the title bar and the Close
// Window command both end in RequestClose.
void ColAvgWindow::closeEvent(QCloseEvent *event)
{
    // The owner destroys the window and activates the main frame.
    event->ignore();
    RequestClose();
}

// postEvent takes ownership of a heap event and delivers it later, while Qt keeps the original
// only for the current call; hence the clone.
void ColAvgWindow::ForwardKey(QKeyEvent *event)
{
    // The data window pages and scrolls its table with the keys typed here.
    if (dataWindow_ != nullptr)
        QCoreApplication::postEvent(dataWindow_, event->clone());
}

void ColAvgWindow::keyPressEvent(QKeyEvent *event)
{
    ForwardKey(event);
    QMainWindow::keyPressEvent(event);
}

void ColAvgWindow::keyReleaseEvent(QKeyEvent *event)
{
    ForwardKey(event);
    QMainWindow::keyReleaseEvent(event);
}
