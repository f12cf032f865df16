#pragma once

#include <functional>

class TDrawWindow;
class PlotPrefSheet;

// What the overlay colour dialog's Apply sets going: the plot window re-reading its settings at
// once, or the preference sheet applying every page it has shown.
class SettingsApply
{
public:
    explicit SettingsApply(TDrawWindow &window);
    explicit SettingsApply(PlotPrefSheet &sheet);
    virtual ~SettingsApply();

    virtual void Apply();

private:
    std::function<void()> apply_;
};
