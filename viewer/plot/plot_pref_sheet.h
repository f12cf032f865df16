#pragma once

#include "viewer/controls/qk_prop_sheet.h"

class TDrawWindow;

// "Plot Settings": the plot preferences page by page.
class PlotPrefSheet : public QKPropSheet
{
    Q_OBJECT

public:
    PlotPrefSheet(TDrawWindow &owner, const QString &title, int startPage);
    ~PlotPrefSheet() override;

    // Every page shown so far saves its values and tells the plot window.
    void ApplyPages();

private:
    TDrawWindow &owner_;
};
