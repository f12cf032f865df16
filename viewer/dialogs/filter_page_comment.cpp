/*
 * Fills a plain text edit from the table's comment text and stores the edit back when CanClose
 * runs; until then typing leaves the table as it was.
 */
#include "viewer/dialogs/filter_page_comment.h"

#include "viewer/core/app_commands.h"
#include "viewer/dialogs/channel_pages_dialog.h"

#include "platform/qt/windows1252.h"
#include "processing/post_process_job.h"

#include "ui_filter_page_comment.h"

#include <QTextCursor>

#include <algorithm>

static_assert(appcmd::CommentsBlockBytes == postprocess::CommentTextSize,
              "the editor's block is the table's comment text");

COMMENT_DLG::COMMENT_DLG(const FilterSheetSetup &setup, postprocess::PostProcessTable &table)
    : TDlgFilter(setup, table)
    , ui_(std::make_unique<Ui::CommentPage>())
{
    ui_->setupUi(this);
    ConnectHelp(ui_->buttons);
    ui_->commentEdit->setPlainText(
            platform::qt::fromWindows1252(appcmd::CommentsEditorText(table_.commentText)));
    SetActive();
}

COMMENT_DLG::~COMMENT_DLG() = default;

void COMMENT_DLG::SetActive()
{
    QTextCursor cursor = ui_->commentEdit->textCursor();
    // Start has to come first: EndOfBlock alone goes to the end of whichever line the caret was
    // left on.
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::EndOfBlock);
    ui_->commentEdit->setTextCursor(cursor);
    ui_->commentEdit->setFocus();
}

bool COMMENT_DLG::CanClose()
{
    appcmd::StoreCommentsEditorText(PageNameBytes(ui_->commentEdit->toPlainText()),
                                    table_.commentText);
    // No text is refused, so this page never keeps the sheet open.
    return true;
}

QPlainTextEdit *COMMENT_DLG::Edit() const
{
    return ui_->commentEdit;
}
