#include "viewer/dialogs/about_dialog.h"

#include "viewer/core/status_texts.h"
#include "viewer/resources/string_table.h"

#include "datamodel/gui/center_window.h"
#include "platform/qt/windows1252.h"

#include "ui_about_dialog.h"


AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::AboutDialog>())
{
    ui_->setupUi(this);
    CenterOnShow(this);
    ui_->versionText->setText(
            platform::qt::fromWindows1252(AboutVersionText(LoadViewerString(2380))));
    ui_->libraryText->setText(
            platform::qt::fromWindows1252(AboutLibraryText(LoadViewerString(2381))));
}

AboutDialog::~AboutDialog() = default;

QString AboutDialog::VersionText() const
{
    return ui_->versionText->text();
}

QString AboutDialog::LibraryText() const
{
    return ui_->libraryText->text();
}
