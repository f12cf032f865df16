/*
 * Shows the user tools in a sorted list and carries each add, edit and removal to the tool store.
 * The list items hold only names; the command behind the selected name is read afresh from the
 * store by ShowSelected, which fills the shown program and parameters that Test later starts. Add
 * and Edit collect their input through RunEntry, write to the store, and only then change the list
 * and select a row. toolCount_ follows the list and decides whether another tool may be added.
 */
#include "viewer/dialogs/tools_dialog.h"

#include "viewer/core/app_commands.h"
#include "viewer/core/tool_command.h"
#include "viewer/core/tool_launch.h"
#include "viewer/core/tool_store.h"
#include "viewer/resources/main_menu.h"

#include "datamodel/help.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/qt/windows1252.h"

#include "ui_tools_dialog.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint32_t ToolsHelpContext = 157;
// Holds the name's own bytes beside the displayed text, so store lookups use exactly the name that
// was read and not one converted back from the display.
constexpr int NameRole = Qt::UserRole;
// Stands in the path field of a new entry as a prompt to be overwritten.
constexpr std::string_view NewToolPath = "Enter complete progam \"C:\\PATH\\NAME.EXT\" here.";

std::string nameOf(const QListWidgetItem *item)
{
    const QByteArray bytes = item->data(NameRole).toByteArray();
    // Built with the explicit length, so the bytes are copied whole without relying on a
    // terminator.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

ToolsDialog::ToolsDialog(QWidget *parent, std::string programsFolder)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::ToolsDialog>())
    , programsFolder_(std::move(programsFolder))
{
    ui_->setupUi(this);
    // The remembered program belongs to one run of the editor, so Browse starts from
    // programsFolder_ again in each new one.
    ForgetBrowsedTool();
    ui_->doneButton->setDefault(true);
    // The filter sees the list's keys before the list does, which eventFilter needs to take Enter,
    // Insert and Delete for itself.
    ui_->toolList->installEventFilter(this);
    connect(ui_->addButton, &QPushButton::clicked, this, &ToolsDialog::Add);
    connect(ui_->editButton, &QPushButton::clicked, this, &ToolsDialog::Edit);
    connect(ui_->removeButton, &QPushButton::clicked, this, &ToolsDialog::Remove);
    connect(ui_->testButton, &QPushButton::clicked, this, &ToolsDialog::Test);
    // Done closes with the Rejected result, and nothing is lost by it: each change was stored when
    // it was made.
    connect(ui_->doneButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->helpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener_)
            helpOpener_();
        else
            ShowHelpContext(appcmd::HelpFile, ToolsHelpContext);
    });
    connect(ui_->toolList, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    connect(ui_->toolList, &QListWidget::itemDoubleClicked, this, [this] { Edit(); });
    Load();
    // Harmless on an empty list, where it only sets the focus and blanks the details.
    Select(0);
    UpdateButtons();
}

ToolsDialog::~ToolsDialog() = default;

void ToolsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred across, a quarter of the free height above.
    if (const QScreen *where = screen()) {
        const QRect area = where->geometry();
        // On a screen 1920 by 1080 at the origin, a dialog of 600 by 400 lands at x = (1920 - 600)
        // / 2 = 660 and y = (1080 - 400) / 4 = 170.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 4);
    }
    // Once more after the dialog appeared, so the icon is drawn in the shown window.
    QTimer::singleShot(0, this, [this] { ShowSelected(); });
}

void ToolsDialog::Load()
{
    ui_->toolList->clear();
    toolCount_ = 0;
    std::vector<std::string> names = mainmenu::ReadToolNames();
    // The menus list the first 100 in the store's order; so does the editor.
    if (names.size() > static_cast<std::size_t>(MaxTools))
        names.resize(MaxTools);
    for (const std::string &name : names)
        Insert(name);
    toolCount_ = static_cast<int>(names.size());
}

// Returns the row the name landed in, for Select. It leaves toolCount_ alone, because a rename
// also inserts without adding a tool; Load and Add keep the count themselves.
int ToolsDialog::Insert(const std::string &name)
{
    // Sorted by name ignoring case, a new name after the names equal to it.
    int row = 0;
    // Stops at the first name that sorts after the new one. With "alpha" and "Beta" listed, "beta"
    // passes both and goes to row 2.
    while (row < ui_->toolList->count()
           && mainmenu::CompareIgnoringCase(nameOf(ui_->toolList->item(row)), name) <= 0)
        ++row;
    auto *item = new QListWidgetItem(platform::qt::fromWindows1252(name));
    item->setData(NameRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    ui_->toolList->insertItem(row, item);
    return row;
}

std::vector<std::string> ToolsDialog::ListedNames() const
{
    std::vector<std::string> names;
    for (int row = 0; row < ui_->toolList->count(); ++row)
        names.push_back(nameOf(ui_->toolList->item(row)));
    return names;
}

// The names a new or edited entry may not take. A row outside the list removes none, so Add passes
// -1 to get them all.
std::vector<std::string> ToolsDialog::NamesBut(int row) const
{
    std::vector<std::string> names = ListedNames();
    if (row >= 0 && row < static_cast<int>(names.size()))
        names.erase(names.begin() + row);
    return names;
}

std::string ToolsDialog::SelectedName() const
{
    const QListWidgetItem *item = ui_->toolList->currentItem();
    return item == nullptr ? std::string() : nameOf(item);
}

// Starts from the blank state, so that with no selection, or with a value the store cannot give,
// the previous tool's command does not remain for Test to start.
void ToolsDialog::ShowSelected()
{
    shownProgram_.clear();
    shownParameters_.clear();
    shownAvailable_ = false;
    if (ui_->toolList->currentItem() != nullptr) {
        if (const std::optional<std::string> value = mainmenu::ReadToolValue(SelectedName())) {
            const ToolCommand tool = SplitToolCommand(*value);
            shownProgram_ = tool.program;
            shownParameters_ = tool.parameters;
            shownAvailable_ = true;
        }
    }
    ui_->path->setText(platform::qt::fromWindows1252(shownProgram_));
    ui_->parameters->setText(platform::qt::fromWindows1252(shownParameters_));
    QIcon icon;
    if (shownAvailable_) {
        // A program that cannot be found leaves the icon null and the picture empty, but the tool
        // still counts as available.
        if (const auto program = platform::resolveProgramPath(shownProgram_))
            icon = QFileIconProvider().icon(QFileInfo(QString::fromStdString(program->string())));
    }
    ui_->icon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(20, 20));
}

void ToolsDialog::Select(int row)
{
    ui_->toolList->setFocus();
    if (row >= 0 && row < ui_->toolList->count())
        ui_->toolList->setCurrentRow(row);
    // Called directly as well, because currentRowChanged is not emitted when the row stays the
    // same. After an edit in place that is the case, and the new path would not show.
    ShowSelected();
}

// Add and Remove call this after changing the list. An edit needs no call, since it leaves the
// number of tools as it was.
void ToolsDialog::UpdateButtons()
{
    const bool any = ui_->toolList->count() > 0;
    ui_->removeButton->setEnabled(any);
    ui_->editButton->setEnabled(any);
    ui_->testButton->setEnabled(any);
    ui_->addButton->setEnabled(toolCount_ < MaxTools);
}

// The record is filled through the reference when the entry dialog closes, whatever the result, so
// callers use it only after Accepted.
int ToolsDialog::RunEntry(ToolRecord &record, ToolEntryDialog::Mode mode, int skipRow)
{
    ToolEntryDialog entry(this, record, mode, NamesBut(skipRow), programsFolder_);
    entry.SetBrowseRunner(browseRunner_);
    return entryRunner_ ? entryRunner_(entry) : entry.exec();
}

void ToolsDialog::SaveFailed()
{
    platform::messageBox("Unable to save tool settings", "Tools Editor",
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void ToolsDialog::Add()
{
    // Checked here too, since Add is public and can be called without going through the button.
    if (toolCount_ >= MaxTools)
        return;
    // Remembered before the entry dialog runs, so a cancelled or refused addition returns to the
    // tool selected before.
    const int current = ui_->toolList->currentRow();
    ToolRecord record {{}, std::string(NewToolPath), {}};
    if (RunEntry(record, ToolEntryDialog::Mode::Add, -1) == QDialog::Accepted) {
        if (toolstore::WriteTool(record.name,
                                 toolstore::ToolValueText(record.path, record.parameters))) {
            // The store already has the tool at this point, so the ShowSelected inside Select can
            // read its value back.
            Select(Insert(record.name));
            ++toolCount_;
        } else {
            SaveFailed();
            Select(current);
        }
    } else {
        Select(current);
    }
    UpdateButtons();
}

void ToolsDialog::Edit()
{
    const int row = ui_->toolList->currentRow();
    // A row of -1 means that no item is current, which can be so even when the list has items.
    if (ui_->toolList->count() == 0 || row < 0)
        return;
    const std::string oldName = SelectedName();
    ToolRecord record;
    record.name = oldName;
    // If the store has no value for the name, the entry opens with empty path and parameters, and
    // the user can supply them anew.
    if (const std::optional<std::string> value = mainmenu::ReadToolValue(oldName)) {
        const ToolCommand tool = SplitToolCommand(*value);
        record.path = tool.program;
        record.parameters = tool.parameters;
    }
    if (RunEntry(record, ToolEntryDialog::Mode::Edit, row) != QDialog::Accepted) {
        Select(row);
        return;
    }
    const std::string value = toolstore::ToolValueText(record.path, record.parameters);
    // Compared exactly, unlike the check for a unique name: changing "plot" to "Plot" counts as a
    // rename and goes through RenameTool.
    if (record.name == oldName) {
        if (!toolstore::WriteTool(oldName, value))
            SaveFailed();
        Select(row);
        return;
    }
    if (!toolstore::RenameTool(oldName, record.name, value)) {
        SaveFailed();
        Select(row);
        return;
    }
    // takeItem hands the item over to the caller, so it must be deleted here. The new name is
    // inserted afresh because it may sort into another row.
    delete ui_->toolList->takeItem(row);
    Select(Insert(record.name));
}

void ToolsDialog::Remove()
{
    const int row = ui_->toolList->currentRow();
    if (ui_->toolList->count() == 0 || row < 0)
        return;
    const std::string name = SelectedName();
    const std::string question = "OK to remove \"" + name + "\" from TOOLS menu?";
    if (platform::messageBox(question, "Please confirm...",
                             platform::MB_OKCANCEL | platform::MB_ICONQUESTION)
        == platform::IDOK) {
        if (toolstore::RemoveTool(name)) {
            delete ui_->toolList->takeItem(row);
            --toolCount_;
            // Selects the row above the removed one: after row 3 comes row 2, after row 0 the new
            // row 0. If the list is now empty, Select just blanks the details.
            Select(std::max(0, row - 1));
        } else {
            SaveFailed();
            Select(row);
        }
    } else {
        Select(row);
    }
    UpdateButtons();
}

void ToolsDialog::Test()
{
    // Starts what the details show, so it relies on ShowSelected having run for the current row.
    if (ui_->toolList->count() == 0 || !shownAvailable_)
        return;
    // A program that cannot be started fails silently, as the menu's start does.
    if (starter_)
        starter_(shownProgram_, shownParameters_);
    else
        StartToolProgram(shownProgram_, shownParameters_);
}

bool ToolsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui_->toolList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Posted, as the list's keys are: the key's own handling ends before the command runs.
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            QMetaObject::invokeMethod(this, &ToolsDialog::Edit, Qt::QueuedConnection);
            // Returning true ends the key here. Passed on, Enter could reach the dialog and press
            // its default button, Done.
            return true;
        case Qt::Key_Insert:
            if (ui_->addButton->isEnabled())
                QMetaObject::invokeMethod(this, &ToolsDialog::Add, Qt::QueuedConnection);
            // Insert is swallowed even when the list is full and nothing is posted.
            return true;
        case Qt::Key_Delete:
            // Needs no check of the buttons: Remove returns by itself when there is no current
            // row, and so does Edit.
            QMetaObject::invokeMethod(this, &ToolsDialog::Remove, Qt::QueuedConnection);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
