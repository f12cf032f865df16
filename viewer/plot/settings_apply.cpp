/*
 * Wraps either target in one stored call that Apply runs; the call holds a reference, so the
 * window or sheet must outlive this object.
 */
#include "viewer/plot/settings_apply.h"

#include "viewer/core/viewer_globals.h"
#include "viewer/plot/draw_window.h"
#include "viewer/plot/plot_pref_sheet.h"

SettingsApply::SettingsApply(TDrawWindow &window)
    : apply_([&window] { window.OnApplySettings(CurrentScreen); })
{ }

SettingsApply::SettingsApply(PlotPrefSheet &sheet)
    : apply_([&sheet] { sheet.ApplyPages(); })
{ }

SettingsApply::~SettingsApply() = default;

void SettingsApply::Apply()
{
    apply_();
}
