#pragma once

#include "viewer/plot/chart/chart_control.h"
#include "viewer/plot/chart/chart_settings_block.h"
#include "viewer/plot/chart/chart_store.h"

#include <string>
#include <vector>

// A chart that draws nothing: it keeps what was set, answers it back and records every call in
// order, for tests of the window above a chart. Its user actions are raised by hand.
class RecordingChart final : public ChartControl
{
public:
    struct Call
    {
        std::string operation; // "PEnset", "PEvset", "PEvsetcell", "PEreinitialize", ...
        int id = 0; // the property id, or 0
        int index = -1; // the cell index of PEvsetcell, or -1
        int value = 0; // PEnset's value; the element count of PEvset
        std::string text; // the path of a text export; the first text of a text array
    };

    std::vector<Call> calls;
    // What the dialogs answer, and the block PEgetglobal gives.
    bool dialogsAccept = true;
    SettingsBlock global = chartsettings::encode(ChartLook {});

    // The calls of one operation (and id, when given), in order.
    std::vector<Call> callsOf(const std::string &operation, int id = 0) const;
    // The user's actions: the chart's own state changes as QcpChart's would, then the parent
    // is told.
    void userZoom(double x0, double x1, double y0, double y1);
    void userUndoZoom();
    void userClick(int kind, int series = -1, int point = -1);
    void userCursor(int series);

    void PEnset(int id, int value) override;
    int PEnget(int id) const override;
    void PEreinitialize() override { record("PEreinitialize"); }
    void PEreinitializecustoms() override { record("PEreinitializecustoms"); }
    void PEresetimage(int width, int height) override;
    void PEresized() override { record("PEresized"); }
    bool PElaunchprintdialog(int mode, int width, int height) override;
    bool PElaunchexport() override;
    bool PElaunchtextexport(int mode, const std::filesystem::path &path) override;
    bool PElaunchcustomize() override;
    SettingsBlock PEgetglobal() const override;
    bool PEsetglobal(std::span<const std::uint8_t> block) override;
    const ChartValues *values(int id) const override { return store_.values(id); }

protected:
    void setValues(int id, ChartValues values) override;
    void setCell(int id, int index, ChartCell cell) override;

private:
    void record(std::string operation, int id = 0, int index = -1, int value = 0,
                std::string text = {});

    ChartStore store_;
};
