/*
 * Shows and stores the three style choices, line style, grid style and grid shade: SetupWindow
 * shows the same three that SaveValues writes back, so a choice added to one belongs in both.
 */
#include "viewer/plot/plot_pref_pages.h"

#include "ui_plot_pref_styles.h"

TDlgStylePreferences::TDlgStylePreferences(PlotPrefSheet &sheet, TDrawWindow &owner)
    : TDlgPreferences(sheet, plotpref::StylesPage, owner)
    , ui_(std::make_unique<Ui::PlotPrefStyles>())
{
    ui_->setupUi(this);
}

TDlgStylePreferences::~TDlgStylePreferences() = default;

void TDlgStylePreferences::SetupWindow()
{
    ShowChoice(plotpref::LineStyle);
    ShowChoice(plotpref::GridStyle);
    ShowChoice(plotpref::GridShade);
}

void TDlgStylePreferences::SaveValues()
{
    SaveChoice(plotpref::LineStyle);
    SaveChoice(plotpref::GridStyle);
    SaveChoice(plotpref::GridShade);
}
