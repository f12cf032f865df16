#pragma once

#include "viewer/plot/chart/chart_values.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The chart control of the plot window: properties by id (ints, arrays and cells of floats,
// doubles, ints, colours and tab-ended texts), redraws, the chart's own dialogs and exports,
// its settings block, and notifications to the window above it. The typed operations are thin
// forms over a few virtual ones, so a recording chart sees every call in one place.
class ChartControl
{
public:
    // Notification code (chartid::CursorMoved ... chartid::ZoomUndone) to the parent window.
    using Notify = std::function<void(int code)>;
    static constexpr std::size_t SettingsBlockSize = 776;
    using SettingsBlock = std::array<std::uint8_t, SettingsBlockSize>;

    virtual ~ChartControl() = default;

    void setNotify(Notify notify) { notify_ = std::move(notify); }

    // Single ints.
    virtual void PEnset(int id, int value) = 0;
    virtual int PEnget(int id) const = 0;
    // One text (the same as a one-text array).
    void PEszset(int id, std::string_view text) { setValues(id, ChartTexts {std::string(text)}); }
    std::string PEszget(int id) const { return cellText(id, 0); }

    // Arrays; a count of 0 empties the array.
    void PEvset(int id, const float *values, int count)
    {
        setValues(id, fromPointer(values, count));
    }
    void PEvset(int id, const double *values, int count)
    {
        setValues(id, fromPointer(values, count));
    }
    void PEvset(int id, const int *values, int count)
    {
        setValues(id, fromPointer(values, count));
    }
    void PEvset(int id, const ChartColour *values, int count)
    {
        setValues(id, fromPointer(values, count));
    }
    // `count` texts, each ended by a tab; a missing last tab ends the text too.
    void PEvset(int id, std::string_view tabEndedTexts, int count);
    void PEvset(int id, float value) { PEvset(id, &value, 1); }
    void PEvset(int id, double value) { PEvset(id, &value, 1); }
    void PEvset(int id, ChartColour value) { PEvset(id, &value, 1); }

    // The array converted to the asked type: how many elements were copied (at most out.size()).
    std::size_t PEvget(int id, std::span<float> out) const;
    std::size_t PEvget(int id, std::span<double> out) const;
    std::size_t PEvget(int id, std::span<int> out) const;
    std::size_t PEvget(int id, std::span<ChartColour> out) const;
    std::vector<std::string> PEvgetTexts(int id) const;
    std::size_t PEvcount(int id) const;

    void PEvsetcell(int id, int index, float value) { setCell(id, index, ChartCell(value)); }
    void PEvsetcell(int id, int index, double value) { setCell(id, index, ChartCell(value)); }
    void PEvsetcell(int id, int index, int value) { setCell(id, index, ChartCell(value)); }
    void PEvsetcell(int id, int index, ChartColour value) { setCell(id, index, ChartCell(value)); }
    void PEvsetcell(int id, int index, std::string_view text)
    {
        setCell(id, index, ChartCell(std::string(text)));
    }
    // False when the cell does not exist; the output is then unchanged.
    bool PEvgetcell(int id, int index, float &out) const;
    bool PEvgetcell(int id, int index, double &out) const;
    bool PEvgetcell(int id, int index, int &out) const;
    bool PEvgetcell(int id, int index, ChartColour &out) const;
    bool PEvgetcell(int id, int index, std::string &out) const;

    // Redraw after data changes; after a view change only (the data as they were).
    virtual void PEreinitialize() = 0;
    virtual void PEreinitializecustoms() = 0;
    virtual void PEresetimage(int width, int height) = 0;
    // The message the window posts after a resize: fit the chart to properties 2205 x 2200.
    virtual void PEresized() = 0;

    // The chart's dialogs; true when the user went through with it.
    virtual bool PElaunchprintdialog(int mode, int width, int height) = 0;
    virtual bool PElaunchexport() = 0;
    virtual bool PElaunchtextexport(int mode, const std::filesystem::path &path) = 0;
    virtual bool PElaunchcustomize() = 0;

    virtual SettingsBlock PEgetglobal() const = 0;
    // False (and nothing changed) when the block is not one of ours.
    virtual bool PEsetglobal(std::span<const std::uint8_t> block) = 0;

    // The stored array behind an id, or null.
    virtual const ChartValues *values(int id) const = 0;

protected:
    virtual void setValues(int id, ChartValues values) = 0;
    virtual void setCell(int id, int index, ChartCell cell) = 0;

    void notify(int code) const
    {
        if (notify_)
            notify_(code);
    }

private:
    template<typename T>
    static ChartValues fromPointer(const T *values, int count)
    {
        if (!values || count <= 0)
            return std::vector<T>();
        return std::vector<T>(values, values + count);
    }
    std::string cellText(int id, int index) const;

    Notify notify_;
};
