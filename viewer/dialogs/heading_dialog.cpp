/*
 * Fills five edits from the transfer record and, on OK, copies their text back into it. The record
 * holds Windows-1252 bytes and the edits hold Qt strings, so each line is converted on the way in
 * and again on the way out.
 */
#include "viewer/dialogs/heading_dialog.h"

#include "viewer/dialogs/channel_pages_dialog.h"

#include "datamodel/gui/center_window.h"
#include "datamodel/help.h"
#include "platform/qt/windows1252.h"

#include "ui_heading_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include <array>

// The record is kept by reference, so it must outlive the dialog.
HEADING_DIALOG::HEADING_DIALOG(QWidget *parent, appcmd::HeadingTransfer &transfer)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::HeadingDialog>())
    , transfer_(transfer)
{
    ui_->setupUi(this);
    CenterOnShow(this);
    const std::array<QLineEdit *, appcmd::HeaderLineCount> edits
            = {ui_->line1, ui_->line2, ui_->line3, ui_->line4, ui_->line5};
    // A stored line over the limit is cut before it is shown, so OK writes back the cut line.
    for (std::size_t i = 0; i < edits.size(); ++i) {
        edits[i]->setMaxLength(static_cast<int>(appcmd::HeadingLineLimit));
        edits[i]->setText(
                platform::qt::fromWindows1252(appcmd::BoundHeadingLine(transfer_.lines[i])));
    }
    ui_->buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui_->buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (helpOpener_)
            helpOpener_();
        else
            ShowHelpContext(appcmd::HelpFile, appcmd::HeadingsHelpContext);
    });
}

HEADING_DIALOG::~HEADING_DIALOG() = default;

void HEADING_DIALOG::accept()
{
    const std::array<QLineEdit *, appcmd::HeaderLineCount> edits
            = {ui_->line1, ui_->line2, ui_->line3, ui_->line4, ui_->line5};
    // The edits limit characters typed; the bound here applies to the converted bytes.
    for (std::size_t i = 0; i < edits.size(); ++i)
        transfer_.lines[i] = appcmd::BoundHeadingLine(PageNameBytes(edits[i]->text()));
    QDialog::accept();
}
