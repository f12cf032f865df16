#include "viewer/plot/plot_pref_sheet.h"

#include "viewer/core/plot_pref_values.h"
#include "viewer/plot/draw_window.h"
#include "viewer/plot/plot_pref_pages.h"

#include "datamodel/help.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>

PlotPrefSheet::PlotPrefSheet(TDrawWindow &owner, const QString &title, int startPage)
    : QKPropSheet(&owner, title, startPage)
    , owner_(owner)
    , apply_(Buttons()->addButton(QDialogButtonBox::Apply))
    , help_(Buttons()->addButton(QDialogButtonBox::Help))
{
    // Every tab in sight: the sheet is as wide as its seven titles.
    Pages()->setUsesScrollButtons(false);
    // Nothing to apply until a page is changed.
    apply_->setEnabled(false);
    connect(apply_, &QPushButton::clicked, this, [this] { ApplyPages(); });
    connect(help_, &QPushButton::clicked, this, [this] {
        if (TDlgPreferences *page = Page(Pages()->currentIndex()))
            page->Help();
    });
    // The tabs in this order, each titled with its page's caption.
    const QList<TDlgPreferences *> pages
            = {new TDlgDisplayPreferences(*this, owner_), new TDlgXPreferences(*this, owner_),
               new TDlgLYPreferences(*this, owner_),      new TDlgRYPreferences(*this, owner_),
               new TDlgStylePreferences(*this, owner_),   new TDlgTitlePreferences(*this, owner_),
               new TDlgPrintPreferences(*this, owner_)};
    for (TDlgPreferences *page : pages)
        AddPage(page, page->windowTitle());
}

PlotPrefSheet::~PlotPrefSheet() = default;

int PlotPrefSheet::Execute()
{
    return exec() == QDialog::Accepted ? 1 : 0;
}

TDlgPreferences *PlotPrefSheet::Page(int index) const
{
    return qobject_cast<TDlgPreferences *>(Pages()->widget(index));
}

void PlotPrefSheet::ApplyPages()
{
    for (int i = 0; i < Pages()->count(); ++i)
        if (TDlgPreferences *page = Page(i); page != nullptr && page->IsSetUp())
            page->Apply();
    // What was changed is applied now; Apply waits for the next change.
    apply_->setEnabled(false);
}

void PlotPrefSheet::PageChanged(TDlgPreferences &)
{
    apply_->setEnabled(true);
}

void PlotPrefSheet::OpenHelp(std::uint32_t context) const
{
    if (helpOpener_)
        helpOpener_(context);
    else
        ShowHelpContext(plotpref::HelpFile, context);
}

void PlotPrefSheet::accept()
{
    ApplyPages();
    QKPropSheet::accept();
}
