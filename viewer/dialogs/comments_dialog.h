#pragma once

#include "viewer/core/app_commands.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class COMMENTS_EDIT;

namespace Ui {
class CommentsDialog;
}

// "Test Description Editor": the comments block of a test (or the working comments) in a
// multi-line editor under the title that names them. The text goes back into the transfer
// record on OK only; the dialog keeps its own copy of the title.
class COMMENTS_DIALOG : public QDialog
{
    Q_OBJECT

public:
    COMMENTS_DIALOG(QWidget *parent, appcmd::CommentsTransfer &transfer);
    ~COMMENTS_DIALOG() override;

    COMMENTS_EDIT *Editor() const;
    const std::string &Title() const { return title_; }
    void accept() override;
    void SetHelpOpener(std::function<void()> opener) { helpOpener_ = std::move(opener); }

private:
    // The caret at the end of the first line, once the dialog is up.
    void PlaceCaret();

    std::unique_ptr<Ui::CommentsDialog> ui_;
    appcmd::CommentsTransfer &transfer_;
    std::string title_;
    std::function<void()> helpOpener_;
};
