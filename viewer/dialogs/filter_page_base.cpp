#include "viewer/dialogs/filter_page_base.h"

#include "viewer/dialogs/filter_sheet.h"

#include "datamodel/help.h"

#include <QDialogButtonBox>

TDlgFilter::TDlgFilter(FilterSheet &sheet, postprocess::PostProcessTable &table)
    : sheet_(sheet)
    , table_(table)
{ }

TDlgFilter::~TDlgFilter() = default;

void TDlgFilter::SetActive() { }

void TDlgFilter::Help()
{
    if (sheet_.Setup().helpOpener)
        sheet_.Setup().helpOpener();
    else
        ShowHelpContext(HelpFile, HelpContext);
}

void TDlgFilter::ConnectHelp(QDialogButtonBox *buttons)
{
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { Help(); });
}
