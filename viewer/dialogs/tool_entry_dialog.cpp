/*
 * Lets the user edit one tool's menu name, program path and parameters in a record that the caller
 * owns. The constructor fills the fields from the record, Browse can replace the path, and accept
 * checks path and name before it lets the dialog close. Both ways of closing pass through done,
 * which copies the fields back, so the caller must look at the result before it uses the record.
 * The path browsed for last is kept outside the dialog and lasts from one entry to the next until
 * ForgetBrowsedTool clears it.
 */
#include "viewer/dialogs/tool_entry_dialog.h"

#include "viewer/dialogs/channel_pages_dialog.h"

#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/qt/windows1252.h"

#include "ui_tool_entry_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include <fstream>

namespace {

constexpr std::string_view BrowseFilter = "Programs (*.exe)|*.exe|All files (*.*)|*.*|";

// The program chosen with Browse last, the next Browse's starting place.
std::string &browsedTool()
{
    // One string for the whole process, created at the first call and handed out by reference, so
    // callers both read and assign through this function.
    static std::string path;
    return path;
}

QString shown(std::string_view bytes)
{
    return platform::qt::fromWindows1252(bytes);
}

// The program is found as a tool's start finds it, and must open for reading.
bool readableProgram(std::string_view path)
{
    const std::optional<std::filesystem::path> found = platform::resolveProgramPath(path);
    if (!found)
        return false;
    // With the error_code overload a path that cannot be examined counts as no regular file
    // instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(*found, error))
        return false;
    // Existing is not enough: the trial open also turns down a file that this user may not read.
    // The stream closes again at once.
    return std::ifstream(*found, std::ios::binary).is_open();
}

// The file's name without its folder and extension, whichever separator the path uses.
std::string bareName(std::string_view path)
{
    // The colon counts as a separator too, so "C:plot.exe" gives "plot".
    const std::size_t slash = path.find_last_of("\\/:");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // Only the last dot ends the name, so "plot.v2.exe" becomes "plot.v2". A dot in first place is
    // no extension: ".tool" stays whole.
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::string(name);
}

} // namespace

void ForgetBrowsedTool()
{
    browsedTool().clear();
}

ToolEntryDialog::ToolEntryDialog(QWidget *parent, ToolRecord &record, Mode mode,
                                 std::vector<std::string> otherNames, std::string programsFolder)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::ToolEntryDialog>())
    , record_(record)
    , mode_(mode)
    , otherNames_(std::move(otherNames))
    , programsFolder_(std::move(programsFolder))
{
    ui_->setupUi(this);
    // The fields are filled before textChanged is connected. The other way round, setting the path
    // here would already open the menu name in add mode.
    ui_->name->setText(shown(record_.name));
    ui_->path->setText(shown(record_.path));
    ui_->parameters->setText(shown(record_.parameters));
    ui_->name->setEnabled(mode_ == Mode::Edit);
    ui_->buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // Typing a path opens the menu name.
    connect(ui_->path, &QLineEdit::textChanged, this, [this] { ui_->name->setEnabled(true); });
    connect(ui_->browseButton, &QPushButton::clicked, this, &ToolEntryDialog::Browse);
    // QDialog::accept is virtual, so this connection reaches the accept of this class with its
    // checks.
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ToolEntryDialog::~ToolEntryDialog() = default;

void ToolEntryDialog::Browse()
{
    OpenFileData data;
    data.filter = std::string(BrowseFilter);
    // The program browsed for last takes precedence over the programs folder, also when an earlier
    // entry dialog chose it.
    data.initialFolder = browsedTool().empty() ? programsFolder_ : browsedTool();
    std::vector<std::string> chosen;
    const std::string title = "Select Tool";
    const bool chose = browseRunner_ ? browseRunner_(data, title, false, chosen)
                                     : RunFileDialog(this, data, title, false, chosen);
    if (!chose || data.fileName.empty())
        return;
    // Setting a different path emits textChanged, which opens the menu name just as typing does.
    ui_->path->setText(shown(data.fileName));
    // Only a new tool takes its name from the file. In edit mode the name the user already gave
    // stays.
    if (mode_ == Mode::Add)
        ui_->name->setText(shown(bareName(data.fileName)));
    // Remembered as soon as the file is chosen, so the next Browse starts from it even if this
    // entry is then cancelled.
    browsedTool() = data.fileName;
}

// Both refusals return without calling QDialog::accept, which leaves the dialog open with what the
// user typed. The path is checked first, so with both fields wrong only the path message appears.
void ToolEntryDialog::accept()
{
    if (!readableProgram(PageNameBytes(ui_->path->text()))) {
        platform::messageBox("Please enter a valid file path and name.", "File not found",
                             platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    const std::string name = PageNameBytes(ui_->name->text());
    for (const std::string &other : otherNames_) {
        // The caller leaves the edited tool's own name out of otherNames_, so an unchanged name
        // passes. "Plot" against another tool's "PLOT" does not.
        if (platform::equalsIgnoringCase(other, name)) {
            platform::messageBox("Please enter a unique Menu Name.", "Menu Name Already Exists",
                                 platform::MB_OK | platform::MB_ICONINFORMATION);
            return;
        }
    }
    QDialog::accept();
}

// QDialog's accept and reject both end here, which makes this the one place where the record is
// written.
void ToolEntryDialog::done(int result)
{
    // The fields go back into the record however the dialog ends; the editor uses them on OK.
    record_.name = PageNameBytes(ui_->name->text());
    record_.path = PageNameBytes(ui_->path->text());
    record_.parameters = PageNameBytes(ui_->parameters->text());
    QDialog::done(result);
}
