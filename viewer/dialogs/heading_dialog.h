#pragma once

#include "viewer/core/app_commands.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class HeadingDialog;
}

// "Test Report Headings": the five heading lines of the printed reports, each at most 79
// characters. The lines come from the transfer record and go back into it on OK only.
class HEADING_DIALOG : public QDialog
{
    Q_OBJECT

public:
    HEADING_DIALOG(QWidget *parent, appcmd::HeadingTransfer &transfer);
    ~HEADING_DIALOG() override;

    void accept() override;
    // The Help button: the help file at the headings' context; replaceable by tests.
    void SetHelpOpener(std::function<void()> opener) { helpOpener_ = std::move(opener); }

private:
    std::unique_ptr<Ui::HeadingDialog> ui_;
    appcmd::HeadingTransfer &transfer_;
    std::function<void()> helpOpener_;
};
