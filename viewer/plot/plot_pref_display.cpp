/*
 * Implements the display page, which loads and saves five choices and opens the colour settings.
 * The Colors button leads either to the channel order command or to the overlay colour dialog,
 * depending on the button checked on the page.
 */
#include "viewer/plot/plot_pref_pages.h"

#include "viewer/core/command_ids.h"
#include "viewer/plot/draw_window.h"
#include "viewer/plot/overlay_color_dialog.h"
#include "viewer/plot/plot_pref_sheet.h"
#include "viewer/plot/settings_apply.h"

#include "ui_plot_pref_display.h"

#include <QPushButton>

namespace {

// The dialog lives on the stack, which works because Execute() returns after the modal run has
// ended.
int RunOverlayColourDialog(QWidget &parent, SettingsApply &apply, TDrawWindow &plot)
{
    OVERLAY_COLOR_DLG dialog(&parent, apply, plot);
    return dialog.Execute();
}

} // namespace

TDlgDisplayPreferences::TDlgDisplayPreferences(PlotPrefSheet &sheet, TDrawWindow &owner)
    : TDlgPreferences(sheet, plotpref::DisplayPage, owner)
    , ui_(std::make_unique<Ui::PlotPrefDisplay>())
    , colourRunner_(RunOverlayColourDialog)
{
    ui_->setupUi(this);
    connect(ui_->id2650, &QPushButton::clicked, this, &TDlgDisplayPreferences::CmColors);
}

TDlgDisplayPreferences::~TDlgDisplayPreferences() = default;

void TDlgDisplayPreferences::SetupWindow()
{
    for (const plotpref::ChoiceValue *value :
         {&plotpref::YAxes, &plotpref::LegendDetailed, &plotpref::ChTextMinMax,
          &plotpref::ColorIsChannel, &plotpref::CompareMode})
        ShowChoice(*value);
}

void TDlgDisplayPreferences::SaveValues()
{
    // The same five values as in SetupWindow; a value added to one list must be added to the
    // other, or it is shown without being saved or saved without being shown.
    for (const plotpref::ChoiceValue *value :
         {&plotpref::YAxes, &plotpref::LegendDetailed, &plotpref::ChTextMinMax,
          &plotpref::ColorIsChannel, &plotpref::CompareMode})
        SaveChoice(*value);
}

void TDlgDisplayPreferences::CmColors()
{
    // What the page shows counts, applied or not: channel colours are set in the data window's
    // channel order dialog, which the plot window asks for once this handler is done.
    if (IsChecked(plotpref::IndicatesChannel)) {
        owner_.PostCommand(cmd::CM_CHANNELORDER);
        return;
    }
    // Passed on by reference, so it has to live until the runner returns.
    SettingsApply apply(sheet_);
    // An answer other than 1, or an empty runner, leaves the sheet's pages unapplied.
    if (colourRunner_ && colourRunner_(*this, apply, owner_) == 1)
        sheet_.ApplyPages();
}
