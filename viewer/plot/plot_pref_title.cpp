#include "viewer/plot/plot_pref_pages.h"

#include "ui_plot_pref_title.h"

TDlgTitlePreferences::TDlgTitlePreferences(PlotPrefSheet &sheet, TDrawWindow &owner)
    : TDlgPreferences(sheet, plotpref::TitlePage, owner)
    , ui_(std::make_unique<Ui::PlotPrefTitle>())
{
    ui_->setupUi(this);
}

TDlgTitlePreferences::~TDlgTitlePreferences() = default;

void TDlgTitlePreferences::SetupWindow()
{
    ShowEdit(plotpref::CustomTitle);
}

void TDlgTitlePreferences::SaveValues()
{
    // A refused write is reported as on every other page, not taken for a stored title.
    SaveEdit(plotpref::CustomTitle);
}
