/*
 * Shows a comments record as editable text and writes it back on OK. The record is held by
 * reference, so it has to outlive the dialog, and Cancel leaves it unchanged.
 */
#include "viewer/dialogs/comments_dialog.h"

#include "viewer/dialogs/channel_pages_dialog.h"
#include "viewer/dialogs/comments_edit.h"

#include "datamodel/gui/center_window.h"
#include "datamodel/help.h"
#include "platform/qt/windows1252.h"

#include "ui_comments_dialog.h"

#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

COMMENTS_DIALOG::COMMENTS_DIALOG(QWidget *parent, appcmd::CommentsTransfer &transfer)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::CommentsDialog>())
    , transfer_(transfer)
    , title_(transfer.title.substr(0, appcmd::CommentsTitleBytes - 1))
{
    ui_->setupUi(this);
    CenterOnShow(this);
    ui_->title->setText(platform::qt::fromWindows1252(title_));
    ui_->comments->setPlainText(
            platform::qt::fromWindows1252(appcmd::CommentsEditorText(transfer_.comments)));
    // Push buttons in a dialog are auto-default from the start and would take over the Enter key
    // on gaining focus; this turns it off for both.
    ui_->buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    ui_->buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    // QDialog::accept is virtual, so this still reaches the override below that stores the text.
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui_->buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (helpOpener_)
            helpOpener_();
        else
            ShowHelpContext(appcmd::HelpFile, appcmd::CommentsHelpContext);
    });
    ui_->comments->setFocus();
    // Queued, so that it runs once the dialog's own focus handling at show is done.
    QTimer::singleShot(0, this, &COMMENTS_DIALOG::PlaceCaret);
}

// Defined here because the header only forward-declares the form class, and unique_ptr needs the
// complete type to delete it.
COMMENTS_DIALOG::~COMMENTS_DIALOG() = default;

COMMENTS_EDIT *COMMENTS_DIALOG::Editor() const
{
    return ui_->comments;
}

// textCursor() returns a copy, so the moved cursor has to be set back. A block is a whole
// paragraph, so a wrapped first line puts the caret at the paragraph's end.
void COMMENTS_DIALOG::PlaceCaret()
{
    QTextCursor cursor = ui_->comments->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::EndOfBlock);
    ui_->comments->setTextCursor(cursor);
}

void COMMENTS_DIALOG::accept()
{
    appcmd::StoreCommentsEditorText(PageNameBytes(ui_->comments->toPlainText()),
                                    transfer_.comments);
    transfer_.title = title_;
    QDialog::accept();
}
