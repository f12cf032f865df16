#pragma once

#include <functional>
#include <optional>

// What the plot window asks of the application object: its commands, whether each can run now
// and the check mark it keeps for it (none for an item without one). Empty functions: there is
// no application, and its commands do nothing.
struct PlotApplication
{
    std::function<bool(int id)> run;
    std::function<bool(int id)> enabled;
    std::function<std::optional<bool>(int id)> checked;
};
