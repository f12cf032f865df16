#include "viewer/controls/qk_prop_sheet.h"

#include "datamodel/gui/center_window.h"

#include <QDialogButtonBox>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

QKPropSheet::QKPropSheet(QWidget *parent, const QString &title, int startPage)
    : QDialog(parent)
    , pages_(new QTabWidget(this))
    , buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
    , startPage_(startPage)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QKPropSheet::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QKPropSheet::reject);
}

QKPropSheet::~QKPropSheet() = default;

int QKPropSheet::AddPage(QWidget *page, const QString &label)
{
    return pages_->addTab(page, label);
}

bool QKPropSheet::CanClose()
{
    return true;
}

void QKPropSheet::accept()
{
    if (CanClose())
        QDialog::accept();
}

void QKPropSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // The pages are all there by the first showing, so the start page can be chosen now.
    if (!shownOnce_ && startPage_ >= 0 && startPage_ < pages_->count())
        pages_->setCurrentIndex(startPage_);
    shownOnce_ = true;
    // Centred once it has its size; a sheet larger than the screen is not pulled back onto it.
    CenterWindowOnScreen(this);
}
