/*
 * Shows the test's specification values in rows, for channels 77 to 99, and takes changed ones
 * into the table. The constructor fills the rows from the top and hides the rest; rowChannel_,
 * rowDecimals_ and shownText_ are indexed by row and say what each edit stands for. LoadSpecFile
 * writes a fitting file's record into the table at once, while typed values wait for CanClose.
 * CanClose hands each edit's text to ChangedSpecValues together with shownText_, so code that sets
 * a value edit should go through ShowRowText to keep the two in step.
 */
#include "viewer/dialogs/filter_page_spec.h"

#include "viewer/core/post_process_rules.h"
#include "viewer/dialogs/channel_pages_dialog.h"
#include "viewer/dialogs/filter_sheet_setup.h"

#include "datamodel/gui/validators.h"
#include "platform/message_box.h"
#include "platform/qt/windows1252.h"
#include "processing/post_process_job.h"
#include "support/path.h"

#include "ui_filter_page_spec.h"

#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

namespace rules = postprocessrules;

constexpr const char *ErrorCaption = "Error...";
// Text made of these characters can still be no number, such as "1-2", so CanClose has to check
// the rows as well.
constexpr const char *ValueChars = "0-9.-";

} // namespace

SPEC_DLG::SPEC_DLG(const FilterSheetSetup &setup, postprocess::PostProcessTable &table)
    : TDlgFilter(setup, table)
    , ui_(std::make_unique<Ui::SpecPage>())
{
    ui_->setupUi(this);
    ConnectHelp(ui_->buttons);
    // Edits and labels must be listed in the same order, as one row index serves both.
    edits_ = {ui_->valueEdit0,  ui_->valueEdit1,  ui_->valueEdit2,  ui_->valueEdit3,
              ui_->valueEdit4,  ui_->valueEdit5,  ui_->valueEdit6,  ui_->valueEdit7,
              ui_->valueEdit8,  ui_->valueEdit9,  ui_->valueEdit10, ui_->valueEdit11,
              ui_->valueEdit12, ui_->valueEdit13, ui_->valueEdit14, ui_->valueEdit15,
              ui_->valueEdit16, ui_->valueEdit17, ui_->valueEdit18, ui_->valueEdit19,
              ui_->valueEdit20, ui_->valueEdit21, ui_->valueEdit22};
    labels_ = {ui_->nameLabel0,  ui_->nameLabel1,  ui_->nameLabel2,  ui_->nameLabel3,
               ui_->nameLabel4,  ui_->nameLabel5,  ui_->nameLabel6,  ui_->nameLabel7,
               ui_->nameLabel8,  ui_->nameLabel9,  ui_->nameLabel10, ui_->nameLabel11,
               ui_->nameLabel12, ui_->nameLabel13, ui_->nameLabel14, ui_->nameLabel15,
               ui_->nameLabel16, ui_->nameLabel17, ui_->nameLabel18, ui_->nameLabel19,
               ui_->nameLabel20, ui_->nameLabel21, ui_->nameLabel22};

    ui_->titleLine->setText(platform::qt::fromWindows1252("Specifications from Test: \""
                                                          + PathName(setup.sourcePath) + "\""));
    ui_->secondLine->clear();

    std::size_t shownRows = 0;
    for (const SpecChannel &channel : setup.specChannels) {
        // Channels outside the range, and those left over once the rows are full, are skipped
        // without leaving a gap: channels 76, 80 and 99 give row 0 to 80 and row 1 to 99.
        if (shownRows == RowCount || channel.channel < 77 || channel.channel > 99)
            continue;
        rowChannel_[shownRows] = channel.channel;
        rowDecimals_[shownRows] = channel.decimals;
        labels_[shownRows]->setText(platform::qt::fromWindows1252(channel.name));
        ShowRowText(shownRows, rules::SpecValueText(channel.value, channel.decimals));
        ++shownRows;
    }
    for (std::size_t row = 0; row < RowCount; ++row) {
        // The edit is the validator's parent and deletes it with itself.
        auto *validator = new QKFilterValidator(CharSet(ValueChars), edits_[row]);
        edits_[row]->setValidator(validator);
        if (row >= shownRows) {
            // Channel 0 marks a row without a channel; ShowTableValues and CanClose pass over such
            // rows.
            rowChannel_[row] = 0;
            edits_[row]->hide();
            labels_[row]->hide();
        }
    }
    connect(ui_->loadButton, &QPushButton::clicked, this, &SPEC_DLG::LoadSpecFile);
}

SPEC_DLG::~SPEC_DLG() = default;

void SPEC_DLG::ShowRowText(std::size_t row, const std::string &text)
{
    // A text longer than the edit takes is cut by it; what the edit holds is what counts as
    // shown, so a row the user leaves alone is never written back.
    edits_[row]->setText(QString::fromStdString(text));
    shownText_[row] = PageNameBytes(edits_[row]->text());
}

// Reads the values from the table, not from the setup as the constructor does, so a loaded record
// shows up. Text typed before is replaced, and shownText_ with it.
void SPEC_DLG::ShowTableValues()
{
    for (std::size_t row = 0; row < RowCount; ++row) {
        if (rowChannel_[row] == 0)
            continue;
        ShowRowText(row,
                    rules::SpecValueText(
                            table_.SpecValue(static_cast<std::size_t>(rowChannel_[row] - 77)),
                            rowDecimals_[row]));
    }
}

void SPEC_DLG::LoadSpecFile()
{
    const FilterSheetSetup &setup = setup_;
    OpenFileData data;
    data.filter = "Specifications (*.CST)|*.cst|";
    data.defaultExtension = "CST";
    data.initialFolder = setup.configFolder;
    const std::string title = "Select file to edit...";
    bool chosen = false;
    if (setup.openDialog) {
        chosen = setup.openDialog(data, title);
    } else {
        std::vector<std::string> files;
        // Both ways of asking leave the choice in data.fileName; the files list is only there for
        // the call.
        chosen = RunFileDialog(this, data, title, false, files);
    }
    if (!chosen || data.fileName.empty())
        return;
    const rules::SpecFileCheck check = rules::CheckSpecFile(data.fileName, setup.testConfigName);
    // A file that does not fit is refused before anything is copied, so the table and the rows
    // keep their values.
    if (check.code != rules::SpecFileFits) {
        platform::messageBox(
                rules::SpecFileErrorText(check.code, check.fileConfigName, setup.testConfigName),
                ErrorCaption, platform::MB_OK | platform::MB_ICONSTOP);
        return;
    }
    // The copy checks no length: specRecord must have room for all of check.record. The rows are
    // shown again right after, so the loaded values count as unchanged when CanClose compares
    // them.
    std::copy(check.record.begin(), check.record.end(), table_.specRecord.begin());
    ShowTableValues();
}

bool SPEC_DLG::CanClose()
{
    std::vector<rules::SpecRow> rows;
    // Leads from an index in rows, which holds used rows only, back to the page's row, so that the
    // right edit gets the focus.
    std::vector<std::size_t> rowOf;
    for (std::size_t row = 0; row < RowCount; ++row) {
        if (rowChannel_[row] == 0)
            continue;
        rows.push_back({rowChannel_[row], shownText_[row], PageNameBytes(edits_[row]->text())});
        rowOf.push_back(row);
    }
    const rules::SpecChanges changes = rules::ChangedSpecValues(rows);
    // A negative badRow means every row passed. This test comes before the first SetSpecValue, so
    // one bad entry keeps all typed values out of the table.
    if (changes.badRow >= 0) {
        const std::size_t row = rowOf[static_cast<std::size_t>(changes.badRow)];
        platform::messageBox("\"" + rows[static_cast<std::size_t>(changes.badRow)].editText
                                     + "\" is not a number.\nPlease enter a value for "
                                     + PageNameBytes(labels_[row]->text()) + ".",
                             ErrorCaption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        edits_[row]->setFocus();
        edits_[row]->selectAll();
        return false;
    }
    for (const auto &[index, value] : changes.values)
        table_.SetSpecValue(index, value);
    return true;
}

// Takes a row of the page, not a channel number; a row without a channel still gives its hidden
// edit.
QLineEdit *SPEC_DLG::ValueEdit(int row) const
{
    return edits_.at(static_cast<std::size_t>(row));
}
QLabel *SPEC_DLG::NameLabel(int row) const
{
    return labels_.at(static_cast<std::size_t>(row));
}
QLabel *SPEC_DLG::Title() const
{
    return ui_->titleLine;
}
QLabel *SPEC_DLG::Second() const
{
    return ui_->secondLine;
}
QPushButton *SPEC_DLG::Load() const
{
    return ui_->loadButton;
}
