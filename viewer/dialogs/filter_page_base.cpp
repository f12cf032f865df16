/*
 * Hands the sheet's pages their shared setup and table, held by reference and so needed for the
 * page's whole life, and sends Help to helpOpener or, when none is set, to ShowHelpContext.
 */
#include "viewer/dialogs/filter_page_base.h"

#include "viewer/dialogs/filter_sheet_setup.h"

#include "datamodel/help.h"

#include <QDialogButtonBox>

TDlgFilter::TDlgFilter(const FilterSheetSetup &setup, postprocess::PostProcessTable &table)
    : setup_(setup)
    , table_(table)
{ }

TDlgFilter::~TDlgFilter() = default;

void TDlgFilter::SetActive() { }

void TDlgFilter::Help()
{
    if (setup_.helpOpener)
        setup_.helpOpener();
    else
        ShowHelpContext(HelpFile, HelpContext);
}

void TDlgFilter::ConnectHelp(QDialogButtonBox *buttons)
{
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { Help(); });
}
