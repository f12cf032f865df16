/*
 * Lets the user pick the channels to smooth, the order and the new file's name, and keeps the page
 * in step with the sheet's work table. The constructor holds the order to the range for the test's
 * line count, then Refresh shows the table. Order changes, Select All, sorting and Browse write to
 * the table at once, while the selected rows wait for CanClose. List rows carry nothing but their
 * text, from which ChannelOfItem reads the channel number back, so ListItemText and ChannelOfItem
 * must keep to one format.
 */
#include "viewer/dialogs/filter_page_filter.h"

#include "viewer/core/post_process_rules.h"
#include "viewer/dialogs/channel_pages_dialog.h"
#include "viewer/dialogs/filter_sheet_setup.h"

#include "platform/message_box.h"
#include "platform/qt/windows1252.h"
#include "processing/post_process_job.h"
#include "support/byte_order.h"
#include "support/path.h"

#include "ui_filter_page_filter.h"

#include <QFontDatabase>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

namespace rules = postprocessrules;

constexpr const char *WarningCaption = "Warning!";
constexpr const char *ErrorCaption = "Error...";
// Pairs of label and pattern split by bars; a semicolon joins several patterns under one label.
constexpr std::string_view SaveFilter = "Data Files (*.QKD)|*.qkd|Post Mortem (*.QKP)|*.qkp|"
                                        "All Data Files (*.QKD, *.QKP)|*.qkd;*.qkp|";

// Returns a copy, so the text stays good when setOutputPath writes over the field afterwards.
std::string outputPathOf(const postprocess::PostProcessTable &table)
{
    return std::string(qkbytes::fieldText({table.outputPath.data(), table.outputPath.size()}, 0,
                                          table.outputPath.size()));
}

void setOutputPath(postprocess::PostProcessTable &table, std::string_view path)
{
    qkbytes::writeFieldText(table.outputPath.data(), 0, table.outputPath.size(), path);
}

std::vector<rules::ListEntry> listEntries(const postprocess::PostProcessTable &table)
{
    std::vector<rules::ListEntry> entries;
    // Entries that are not valid go in too, with their flag, so that an index into the result is
    // also the index into table.entries.
    for (std::size_t i = 0; i < postprocess::UsedEntries; ++i) {
        const postprocess::ChannelEntry &e = table.entries[i];
        entries.push_back({e.valid != 0, e.number, e.type,
                           std::string(qkbytes::fieldText({e.name.data(), e.name.size()}, 0,
                                                          e.name.size()))});
    }
    return entries;
}

QString shown(std::string_view bytes)
{
    return platform::qt::fromWindows1252(bytes);
}

// Any answer other than Yes counts as No, so callers stop unless the user clearly agreed.
bool askedYes(const std::string &text)
{
    return platform::messageBox(text, WarningCaption,
                                platform::MB_YESNO | platform::MB_ICONEXCLAMATION)
            == platform::IDYES;
}

} // namespace

FILTER_DLG::FILTER_DLG(const FilterSheetSetup &setup, postprocess::PostProcessTable &table)
    : TDlgFilter(setup, table)
    , ui_(std::make_unique<Ui::FilterPage>())
{
    ui_->setupUi(this);
    ConnectHelp(ui_->buttons);
    ui_->channelList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    const rules::OrderRange range = rules::FilterOrderRange(setup.lineCount);
    canFilter_ = range.CanFilter();
    if (canFilter_) {
        // The range is set before valueChanged is connected further down; otherwise the spin box
        // moving its own value into the range could write that value over the table's order.
        ui_->orderEdit->setRange(range.low, range.high);
        table_.smoothingAmount = static_cast<std::int16_t>(
                std::clamp<int>(table_.smoothingAmount, range.low, range.high));
    } else {
        // Nothing can be smoothed; the description and the specifications can still be
        // written into a new file.
        for (QWidget *control :
             {static_cast<QWidget *>(ui_->channelList),
              static_cast<QWidget *>(ui_->selectAllButton), static_cast<QWidget *>(ui_->sortBox),
              static_cast<QWidget *>(ui_->orderEdit), static_cast<QWidget *>(ui_->suggestButton)})
            control->setEnabled(false);
        ui_->noFilterLabel->setVisible(true);
    }
    // The field is unsigned but holds 1, 0 or -1: a stored 65535 turns back into -1 here and shows
    // as partially checked.
    const auto nameOrder = static_cast<std::int16_t>(table_.nameOrder);
    ui_->sortBox->setCheckState(nameOrder == 1            ? Qt::Checked
                                        : nameOrder == -1 ? Qt::PartiallyChecked
                                                          : Qt::Unchecked);
    // The list starts with no row selected, so the flag is cleared to match and the first click on
    // the button selects all.
    table_.selectAll = 0;

    connect(ui_->channelList, &QListWidget::itemSelectionChanged, this,
            &FILTER_DLG::UpdateCaption);
    connect(ui_->selectAllButton, &QPushButton::clicked, this, &FILTER_DLG::CmSelectAll);
    connect(ui_->sortBox, &QCheckBox::clicked, this, &FILTER_DLG::CmSortByName);
    connect(ui_->browseButton, &QPushButton::clicked, this, &FILTER_DLG::CmBrowse);
    connect(ui_->suggestButton, &QPushButton::clicked, this, &FILTER_DLG::CmSuggest);
    // Without a usable range the spin box says nothing about the test, so its value is kept out of
    // the table.
    connect(ui_->orderEdit, &QSpinBox::valueChanged, this, [this](int value) {
        if (canFilter_)
            table_.smoothingAmount = static_cast<std::int16_t>(value);
    });
    Refresh();
}

FILTER_DLG::~FILTER_DLG() = default;

void FILTER_DLG::Refresh()
{
    if (canFilter_)
        ui_->orderEdit->setValue(table_.smoothingAmount);
    // Only the name is shown; the folder stays in the table's path, which is why the edit's text
    // is joined with that path whenever it is stored.
    const QString name = shown(PathName(outputPathOf(table_)));
    ui_->nameEdit->setText(name);
    ui_->nameEcho->setText(name);
    FillList();
}

// Remembers the selection by channel number, not by row, because a new name order moves the rows.
// It must be read before clear() deletes the items. When the test cannot be smoothed the list
// stays empty.
void FILTER_DLG::FillList()
{
    QSet<int> selected;
    for (const QListWidgetItem *item : ui_->channelList->selectedItems())
        selected.insert(rules::ChannelOfItem(item->text().toStdString()));
    ui_->channelList->clear();
    if (canFilter_) {
        const std::vector<rules::ListEntry> entries = listEntries(table_);
        // ListingOrder gives indices into entries, so the entries themselves stay in table order.
        for (std::size_t i : rules::ListingOrder(
                     entries, static_cast<std::int16_t>(table_.nameOrder), table_.layoutFlag)) {
            // Passing the list to the constructor inserts the item and gives the list ownership;
            // setSelected has an effect only on an item already in a list.
            auto *item = new QListWidgetItem(shown(rules::ListItemText(entries[i])),
                                             ui_->channelList);
            item->setSelected(selected.contains(entries[i].number));
        }
    }
    // Called outright because a refill that selects nothing, such as the first one, need not
    // signal a selection change.
    UpdateCaption();
}

void FILTER_DLG::UpdateCaption()
{
    ui_->channelGroup->setTitle(shown(
            rules::GroupCaption(static_cast<int>(ui_->channelList->selectedItems().size()))));
}

void FILTER_DLG::CmSelectAll()
{
    // The flag decides, not the rows: selecting or clearing rows by hand changes neither the flag
    // nor the button's text.
    table_.selectAll = table_.selectAll == 0 ? 1 : 0;
    const bool all = table_.selectAll != 0;
    ui_->selectAllButton->setText(all ? "Select None" : "Select All");
    if (all)
        ui_->channelList->selectAll();
    else
        ui_->channelList->clearSelection();
    UpdateCaption();
}

void FILTER_DLG::CmSortByName()
{
    // The typed name goes into the table first, since Refresh below sets the edit from the table's
    // path and would otherwise throw away what was typed.
    setOutputPath(
            table_,
            rules::JoinOutputPath(outputPathOf(table_), PageNameBytes(ui_->nameEdit->text())));
    const Qt::CheckState state = ui_->sortBox->checkState();
    const std::int16_t order = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? -1 : 0;
    // Descending the other way is stored as the unsigned form of -1, which is 65535; readers cast
    // it back to a signed value.
    table_.nameOrder = static_cast<std::uint16_t>(order);
    Refresh();
}

void FILTER_DLG::CmBrowse()
{
    OpenFileData data;
    data.filter = std::string(SaveFilter);
    data.defaultExtension = "QKD";
    data.initialFolder = setup_.lastFolder;
    data.fileName = outputPathOf(table_);
    const std::string title = "Save as...";
    const bool chosen = setup_.saveDialog ? setup_.saveDialog(this, data, title)
                                          : RunSaveFileDialog(this, data, title);
    if (!chosen || data.fileName.empty())
        return;
    // The whole chosen path is stored, so a later name typed in the edit is joined with this path
    // and no longer with the earlier one.
    setOutputPath(table_, data.fileName);
    const QString name = shown(PathName(outputPathOf(table_)));
    ui_->nameEdit->setText(name);
    ui_->nameEcho->setText(name);
}

void FILTER_DLG::CmSuggest()
{
    table_.smoothingAmount
            = static_cast<std::int16_t>(rules::SuggestFilterOrder(setup_.lineCount));
    ui_->orderEdit->setValue(table_.smoothingAmount);
}

// Works in steps that can each stop the sheet from closing: order and selection are stored first,
// then the name and path are tested, and the question about replacing a file comes last, when the
// final path is known. A No leaves the values stored so far in the table; the next OK works them
// out again from the page.
bool FILTER_DLG::CanClose()
{
    const std::int32_t lines = setup_.lineCount;
    if (canFilter_) {
        // Reads the edit's text instead of the spin box's value, so ClampFilterOrder judges what
        // is typed there.
        table_.smoothingAmount = static_cast<std::int16_t>(
                rules::ClampFilterOrder(ui_->orderEdit->text().toStdString(), lines));
        ui_->orderEdit->setValue(table_.smoothingAmount);
    }

    int selected = 0;
    for (int row = 0; row < ui_->channelList->count(); ++row) {
        const QListWidgetItem *item = ui_->channelList->item(row);
        const auto entry = rules::EntryOfChannel(rules::ChannelOfItem(item->text().toStdString()));
        // A row whose number belongs to no table entry is passed over and not counted.
        if (!entry)
            continue;
        table_.entries[*entry].selected = item->isSelected() ? 1 : 0;
        selected += item->isSelected() ? 1 : 0;
    }
    // With canFilter_ false the list is empty by design, so the question would be pointless and is
    // skipped.
    if (canFilter_ && selected == 0
        && !askedYes("You have not selected any channels to filter.\nDo you wish to create a new "
                     "file anyway?"))
        return false;

    const std::string name = rules::OutputFileName(PageNameBytes(ui_->nameEdit->text()));
    if (name.empty()) {
        platform::messageBox("Please enter a name for the new file.", ErrorCaption,
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        ui_->nameEdit->setFocus();
        return false;
    }
    const std::string path = rules::JoinOutputPath(outputPathOf(table_), name);
    // The longest path let through is one character shorter than OutputPathSize.
    if (path.size() >= postprocess::OutputPathSize) {
        platform::messageBox("The path of the new file is too long.", ErrorCaption,
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        ui_->nameEdit->setFocus();
        return false;
    }
    setOutputPath(table_, path);
    // Shows the name as OutputFileName returned it, which may differ from the typed text.
    ui_->nameEdit->setText(shown(name));
    ui_->nameEcho->setText(shown(name));

    if (rules::FileReadable(path)
        && !askedYes("\"" + path + "\"\nThe file \"" + PathNameExt(path)
                     + "\" already exists.\nDo you wish to replace it?"))
        return false;
    return true;
}

QListWidget *FILTER_DLG::List() const
{
    return ui_->channelList;
}
QLineEdit *FILTER_DLG::Name() const
{
    return ui_->nameEdit;
}
QLabel *FILTER_DLG::NameEchoLabel() const
{
    return ui_->nameEcho;
}
QCheckBox *FILTER_DLG::Sort() const
{
    return ui_->sortBox;
}
QPushButton *FILTER_DLG::SelectAll() const
{
    return ui_->selectAllButton;
}
QSpinBox *FILTER_DLG::Order() const
{
    return ui_->orderEdit;
}
QPushButton *FILTER_DLG::Suggest() const
{
    return ui_->suggestButton;
}
QPushButton *FILTER_DLG::Browse() const
{
    return ui_->browseButton;
}
QGroupBox *FILTER_DLG::Group() const
{
    return ui_->channelGroup;
}
QLabel *FILTER_DLG::NoFilterNote() const
{
    return ui_->noFilterLabel;
}
