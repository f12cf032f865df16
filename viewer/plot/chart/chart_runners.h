#pragma once

#include "viewer/plot/chart/chart_settings_block.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QPrinter;
class QWidget;

// What the customisation dialog edits.
struct ChartCustomisation
{
    std::string title;
    std::string xLabel;
    std::string leftYLabel;
    bool leftGrid = false;
    bool leftLogarithmic = false;
    ChartLook look;
};

// The chart's dialogs, replaceable so that tests drive them: each answers whether the user
// went through with it.
struct ChartRunners
{
    // Sets the printer up (page, copies); true to print.
    std::function<bool(QWidget *owner, QPrinter &printer)> print;
    // The path of the image to write; nothing when cancelled.
    std::function<std::optional<std::filesystem::path>(QWidget *owner)> imagePath;
    // Edits the settings in place; true on OK.
    std::function<bool(QWidget *owner, ChartCustomisation &settings)> customise;

    // The interactive dialogs.
    static ChartRunners dialogs();
};
