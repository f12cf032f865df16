/*
 * Shows and edits the notes of one plot file at a time. Selecting a row makes LoadSelected read
 * that file's block into the field and buffer_, NotesEdited then enables Save, and SaveSelected
 * builds a new block through buffer_ and writes it with library_. A list row doubles as the index
 * into paths_, so both must keep the same order. loading_ marks text the dialog puts in itself,
 * which must not count as an edit. The window position is read during construction and stored
 * again in done().
 */
#include "viewer/plot/plot_notes_dialog.h"

#include "viewer/controls/screen_areas.h"
#include "viewer/dialogs/channel_pages_dialog.h"

#include "datamodel/gui/center_window.h"
#include "datamodel/mx610.h"
#include "platform/message_box.h"
#include "platform/qt/windows1252.h"
#include "support/registry_values.h"

#include "ui_plot_notes_dialog.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>

namespace {

// Runs inside the constructor's initialiser list, so an empty list throws before the form is set
// up or the stored position is read.
std::vector<std::string> NonEmpty(std::vector<std::string> paths)
{
    if (paths.empty())
        throw EmptyFileList();
    return paths;
}

std::string StoredPosition(std::string_view name)
{
    std::string text(plotnotes::PositionDefault);
    if (!GetSuiteRegString(OstrelSettingsKey, name, text, plotnotes::PositionValueSize, true))
        return std::string(plotnotes::PositionDefault);
    // Reached after a successful read; a failed one returns a fresh default instead of whatever
    // text then holds.
    return text;
}

} // namespace

NotesLibrary BoundNotesLibrary(const MX610 &library)
{
    // Both functions capture the binding by reference, and copies of the returned struct still
    // refer to that same object.
    return {
            [&library](const char *path, char *block) {
                return library.ReadComments(path, block);
            },
            [&library](const char *path, const char *block) {
                return library.WriteComments(path, block);
            },
    };
}

PlotNotesDlg::PlotNotesDlg(QWidget *parent, std::vector<std::string> paths, NotesLibrary library,
                           ShiftHeld shiftHeld)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::PlotNotesDialog>())
    , paths_(NonEmpty(std::move(paths)))
    , library_(std::move(library))
    , shiftHeld_(std::move(shiftHeld))
    , storedX_(StoredPosition(plotnotes::XValueName))
    , storedY_(StoredPosition(plotnotes::YValueName))
{
    ui_->setupUi(this);
    setWindowTitle(QString::fromUtf8(plotnotes::NotesCaption));
    ui_->files->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (const std::string &path : paths_)
        ui_->files->addItem(platform::qt::fromWindows1252(plotnotes::FileTitle(path)));

    connect(ui_->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->saveButton, &QPushButton::clicked, this, &PlotNotesDlg::SaveSelected);
    connect(ui_->files, &QListWidget::currentRowChanged, this, &PlotNotesDlg::LoadSelected);
    connect(ui_->notes, &QPlainTextEdit::textChanged, this, &PlotNotesDlg::NotesEdited);

    // The signals are connected before row 0 is selected, because that selection is what loads the
    // first file. A failed read can therefore show its message while the dialog is still being
    // constructed.
    ui_->saveButton->setEnabled(false);
    ui_->files->setCurrentRow(0);
}

PlotNotesDlg::~PlotNotesDlg() = default;

int PlotNotesDlg::Execute()
{
    return exec();
}

QListWidget *PlotNotesDlg::FileList() const
{
    return ui_->files;
}

QPlainTextEdit *PlotNotesDlg::NotesField() const
{
    return ui_->notes;
}

QPushButton *PlotNotesDlg::CloseButton() const
{
    return ui_->closeButton;
}

QPushButton *PlotNotesDlg::SaveButton() const
{
    return ui_->saveButton;
}

void PlotNotesDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can get further show events; placing it on the first one alone keeps it where the
    // user has since moved it.
    if (!placed_) {
        placed_ = true;
        Place();
    }
}

void PlotNotesDlg::Place()
{
    // An injected shiftHeld_ replaces the keyboard query, so the answer need not depend on real
    // keys.
    const bool shift = shiftHeld_
            ? shiftHeld_()
            : QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    const QSize size = frameGeometry().size();
    const std::optional<plotnotes::Position> position = plotnotes::NotesPosition(
            storedX_, storedY_, shift, size.width(), size.height(), WorkAreas());
    if (position)
        move(position->x, position->y);
    else
        CenterWindowOnScreen(this);
}

// Both accept() and reject() end here, so the position is stored whatever the result. A frame at
// (120, -40) is stored as "120" and "-40".
void PlotNotesDlg::done(int result)
{
    // Where the user left it, for the next time it opens.
    const QPoint at = frameGeometry().topLeft();
    SetSuiteRegString(OstrelSettingsKey, plotnotes::XValueName, std::to_string(at.x()));
    SetSuiteRegString(OstrelSettingsKey, plotnotes::YValueName, std::to_string(at.y()));
    QDialog::done(result);
}

void PlotNotesDlg::LoadSelected()
{
    // The row is -1 when nothing is selected; the range check also guards the index into paths_.
    const int row = ui_->files->currentRow();
    if (row < 0 || row >= int(paths_.size()))
        return;
    const std::string &path = paths_[std::size_t(row)];
    plotnotes::Block block {};
    // A missing read function gives -1 and so takes the same path as a failed read.
    const std::int32_t code = library_.read ? library_.read(path.c_str(), block.data()) : -1;
    buffer_.Read(path, block, code);
    // setPlainText() and clear() emit textChanged at once; without the flag NotesEdited would
    // enable Save for text nobody typed.
    loading_ = true;
    if (code == 0) {
        ui_->notes->setPlainText(platform::qt::fromWindows1252(
                plotnotes::EditorText(plotnotes::TrimmedNotes(block))));
        ui_->notes->setEnabled(true);
    } else {
        // Nothing of the file shown before may stay to be saved into this one.
        ui_->notes->clear();
        ui_->notes->setEnabled(false);
    }
    loading_ = false;
    ui_->saveButton->setEnabled(false);
    // The message comes last, when the field is already cleared and disabled and Save is off.
    if (code != 0)
        platform::messageBox(plotnotes::ReadErrorText(path, code), plotnotes::NotesCaption,
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void PlotNotesDlg::NotesEdited()
{
    if (loading_ || !ui_->notes->isEnabled())
        return;
    // The block holds 5279 characters of text, a line end counting as two.
    const std::string bytes = PageNameBytes(ui_->notes->toPlainText());
    // The text is converted to its stored form and back, and a shorter result means that something
    // did not fit. For example, 5300 characters without line ends keep 5279, and 5279 < 5300
    // rewrites the field.
    const std::string kept = plotnotes::NotesFromEditor(bytes);
    if (plotnotes::EditorText(kept).size() < bytes.size()) {
        loading_ = true;
        // Replacing the text puts the cursor at the start and clears the undo history, so the
        // cursor is moved back to the end. loading_ stops the replacement from calling this
        // handler's work again.
        ui_->notes->setPlainText(platform::qt::fromWindows1252(plotnotes::EditorText(kept)));
        ui_->notes->moveCursor(QTextCursor::End);
        loading_ = false;
    }
    ui_->saveButton->setEnabled(true);
}

void PlotNotesDlg::SaveSelected()
{
    const int row = ui_->files->currentRow();
    // A disabled field means the read failed; saving its empty text could overwrite notes that
    // were not seen.
    if (row < 0 || row >= int(paths_.size()) || !ui_->notes->isEnabled())
        return;
    const std::string &path = paths_[std::size_t(row)];
    const plotnotes::Block block = buffer_.SaveBlock(
            path, plotnotes::NotesFromEditor(PageNameBytes(ui_->notes->toPlainText())));
    const std::int32_t code = library_.write ? library_.write(path.c_str(), block.data()) : -1;
    // After a failure Save stays enabled for another try, and buffer_ is not told of a write that
    // did not happen.
    if (code != 0) {
        platform::messageBox(plotnotes::WriteErrorText(path, code), plotnotes::NotesCaption,
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    buffer_.Written(path, block);
    ui_->saveButton->setEnabled(false);
}
