#pragma once

// The scroll bars of the data window, which belong to the window that holds it (the main
// frame). The table sets their ranges and positions by the desktop's rules and hears back only
// what the user asks for; a table without bars (in tests) scrolls all the same.
class TableScrollBars
{
public:
    virtual ~TableScrollBars() = default;

    // bar: scroll::SB_HORZ or scroll::SB_VERT. A range whose minimum equals its maximum hides
    // the bar.
    virtual void SetScrollRange(int bar, int minimum, int maximum, bool redraw = true) = 0;
    virtual void GetScrollRange(int bar, int &minimum, int &maximum) const = 0;
    virtual void SetScrollPos(int bar, int position, bool redraw = true) = 0;
    virtual void EnableScrollBar(int bar, bool enable) = 0;
};
