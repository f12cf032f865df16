#include "viewer/plot/plot_pref_sheet.h"

#include "viewer/plot/draw_window.h"

PlotPrefSheet::PlotPrefSheet(TDrawWindow &owner, const QString &title, int startPage)
    : QKPropSheet(&owner, title, startPage)
    , owner_(owner)
{ }

PlotPrefSheet::~PlotPrefSheet() = default;

void PlotPrefSheet::ApplyPages() { }
