/*
 * Puts a yes/no question about deleting files and leaves the deleting to the caller, who learns
 * the answer from accept or reject. A click on the box runs the given toggle at once, whichever
 * button closes the dialog afterwards.
 */
#include "viewer/dialogs/avg_saved_dialog.h"

#include "datamodel/gui/center_window.h"
#include "platform/qt/windows1252.h"

#include "ui_avg_saved_dialog.h"

#include <QCheckBox>
#include <QPushButton>

AvgSavedDlg::AvgSavedDlg(QWidget *parent, const std::string &message, bool prompt,
                         std::function<void()> togglePrompt)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::AvgSavedDialog>())
    , togglePrompt_(std::move(togglePrompt))
    , message_(message)
{
    ui_->setupUi(this);
    CenterOnShow(this);
    ui_->messageLabel->setText(platform::qt::fromWindows1252(message));
    ui_->promptBox->setChecked(prompt);
    // clicked comes from the user and not from setChecked, so setting the box to match prompt
    // above does not flip the setting.
    connect(ui_->promptBox, &QCheckBox::clicked, this, [this] {
        if (togglePrompt_)
            togglePrompt_();
    });
    connect(ui_->deleteButton, &QPushButton::clicked, this, &AvgSavedDlg::accept);
    connect(ui_->noButton, &QPushButton::clicked, this, &AvgSavedDlg::reject);
    ui_->noButton->setDefault(true);
    ui_->noButton->setFocus();
}

AvgSavedDlg::~AvgSavedDlg() = default;

const std::string &AvgSavedDlg::Message() const
{
    return message_;
}

QCheckBox *AvgSavedDlg::Box() const
{
    return ui_->promptBox;
}

QPushButton *AvgSavedDlg::Button(int id) const
{
    switch (id) {
    case DeleteButton:
        return ui_->deleteButton;
    case NoButton:
        return ui_->noButton;
    default:
        return nullptr;
    }
}
