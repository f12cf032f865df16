/*
 * Implements the X-axis page and the left and right Y-axis pages of the plot preferences. The Y
 * pages share one base that works from a set of value descriptions, so each side supplies just its
 * own values and form. A constructor must run setupUi before it connects the scaling buttons,
 * since they are looked up by object name. The X page's draw order goes through the plot window's
 * library rather than the helpers used for the other values.
 */
#include "viewer/plot/plot_pref_pages.h"

#include "viewer/plot/draw_window.h"
#include "viewer/plot/plot_pref_sheet.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"

#include "ui_plot_pref_left_y.h"
#include "ui_plot_pref_right_y.h"
#include "ui_plot_pref_x_axis.h"

#include <string>

TDlgXPreferences::TDlgXPreferences(PlotPrefSheet &sheet, TDrawWindow &owner)
    : TDlgPreferences(sheet, plotpref::XAxisPage, owner)
    , ui_(std::make_unique<Ui::PlotPrefXAxis>())
{
    ui_->setupUi(this);
    SwitchRangeWith(2660, 2661, plotpref::XRange);
}

// Defined here, where the form class is complete, as the unique_ptr needs in order to delete it.
TDlgXPreferences::~TDlgXPreferences() = default;

void TDlgXPreferences::SetupWindow()
{
    ShowChoice(plotpref::AutoX);
    // Must follow ShowChoice: checking a button from code emits no clicked signal, so the range
    // controls are set to match here.
    EnableRange(plotpref::XRange, IsChecked(2661));
    ShowEdit(plotpref::MinX);
    ShowEdit(plotpref::MaxX);
    ShowChoice(plotpref::XAxes);
    // The active system's parameter: missing, empty or unreadable all show the recorded order.
    const MX610 *library = owner_.library();
    SelectChoice(plotpref::DrawOrder,
                 library != nullptr ? regparam::Read(*library, regparam::XAxisUnsorted, {},
                                                     plotpref::ValueBuffer)
                                    : std::string());
}

void TDlgXPreferences::SaveValues()
{
    SaveChoice(plotpref::AutoX);
    SaveChoice(plotpref::XAxes);
    SaveEdit(plotpref::MinX);
    SaveEdit(plotpref::MaxX);
    // Copied into a string because ChosenText returns a view, while the library call needs a
    // terminated C string.
    const std::string order(ChosenText(plotpref::DrawOrder));
    const MX610 *library = owner_.library();
    // Here 0 means failure. Without a library the call is skipped and the same failure is
    // reported.
    if (library == nullptr
        || library->SetRegistryParam(regparam::XAxisUnsorted, order.c_str(), nullptr) == 0)
        ReportWriteFailure();
}

// values_ copies the struct but its members are references, so the descriptions themselves must
// outlive the page. The temporary struct passed by a derived page need not.
TDlgYAxisPreferences::TDlgYAxisPreferences(PlotPrefSheet &sheet, const plotpref::PageInfo &info,
                                           TDrawWindow &owner, const YAxisValues &values)
    : TDlgPreferences(sheet, info, owner)
    , values_(values)
{ }

TDlgYAxisPreferences::~TDlgYAxisPreferences() = default;

// Cannot be called from this class's constructor: the derived page's form does not exist yet, and
// the lookups would find no buttons.
void TDlgYAxisPreferences::WatchScaling()
{
    // The automatic value's choices are Manual first, then Automatic.
    SwitchRangeWith(values_.automatic.choices[1].button, values_.automatic.choices[0].button,
                    values_.range);
}

void TDlgYAxisPreferences::SetupWindow()
{
    ShowChoice(values_.automatic);
    // choices[0] is the manual button, so the range is enabled when that one is checked and
    // disabled when neither is.
    EnableRange(values_.range, IsChecked(values_.automatic.choices[0].button));
    ShowEdit(values_.minimum);
    ShowEdit(values_.maximum);
    ShowChoice(values_.scale);
    ShowChoice(values_.grid);
}

void TDlgYAxisPreferences::SaveValues()
{
    SaveChoice(values_.automatic);
    SaveChoice(values_.scale);
    SaveChoice(values_.grid);
    SaveEdit(values_.minimum);
    SaveEdit(values_.maximum);
}

TDlgLYPreferences::TDlgLYPreferences(PlotPrefSheet &sheet, TDrawWindow &owner)
    : TDlgYAxisPreferences(sheet, plotpref::LeftYPage, owner,
                           {plotpref::AutoY, plotpref::MinY, plotpref::MaxY, plotpref::LeftScale,
                            plotpref::LeftGrid, plotpref::LeftRange})
    , ui_(std::make_unique<Ui::PlotPrefLeftY>())
{
    ui_->setupUi(this);
    WatchScaling();
}

TDlgLYPreferences::~TDlgLYPreferences() = default;

TDlgRYPreferences::TDlgRYPreferences(PlotPrefSheet &sheet, TDrawWindow &owner)
    : TDlgYAxisPreferences(sheet, plotpref::RightYPage, owner,
                           {plotpref::AutoRY, plotpref::MinRY, plotpref::MaxRY,
                            plotpref::RightScale, plotpref::RightGrid, plotpref::RightRange})
    , ui_(std::make_unique<Ui::PlotPrefRightY>())
{
    ui_->setupUi(this);
    WatchScaling();
}

TDlgRYPreferences::~TDlgRYPreferences() = default;
