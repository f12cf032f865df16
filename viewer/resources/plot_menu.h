#pragma once

#include "viewer/resources/main_menu.h"

#include <span>

// The plot window's menu and accelerators as tables, built by the main menu's builders. The
// "&Overlay" popup between "&Plot" and "&Settings" is made by the window from its file slots.
namespace plotmenu {

// "&Plot".
std::span<const mainmenu::MenuEntry> PlotMenuHead();
// "&Settings", "&View", "&Tools" and "&Help".
std::span<const mainmenu::MenuEntry> PlotMenuTail();
std::span<const mainmenu::Accelerator> PlotAccelerators();
// Items that carry a check mark.
bool IsCheckable(int id);

} // namespace plotmenu
