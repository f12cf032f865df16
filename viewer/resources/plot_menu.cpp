/*
 * Describes the plot window's menu and keys as constant tables and answers which command ids may
 * show a check mark. The menu is two flat arrays in which popup() opens a level and the matching
 * end() closes it, so nesting follows from the order of entries and the indentation only helps the
 * reader. A key written after a tab in a label is part of the text, while the accelerator table
 * lists key and command id in rows of its own, so a changed shortcut has to be edited in both.
 */
#include "viewer/resources/plot_menu.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/plot_command_ids.h"
#include "viewer/resources/menu_keys.h"

namespace plotmenu {

namespace {

using namespace mainmenu;

// clang-format off
constexpr MenuEntry Head[] = {
    popup("&Plot"),
        popup("&Current Test"),
            item("&View\tF3", cmd::CM_VIEWCURRENT),
            item("&Save\tF4", cmd::CM_SAVECURRENT),
            item("S&ave && View\tF5", cmd::CM_SAVEANDVIEW),
            bar(),
            item("&Print\tF6", cmd::CM_PRINTCURRENT),
            item("Sa&ve && Print\tF7", cmd::CM_SAVEANDPRINT),
            bar(),
            item("&Overlay\tF9", cmd::CM_OVERLAYCURRENT),
            item("Save && Overla&y\tF11", cmd::CM_SAVEANDOVERLAY),
            bar(),
            item("Playbac&k\tP", cmd::CM_PLAYBACKCURRENT),
        end(),
        popup("&Saved Test"),
            item("&View\tShift+F3", plotcmd::ViewSaved),
            item("&Print\tShift+F6", cmd::CM_PRINTSAVED),
            bar(),
            item("&Overlay\tShift+F9", plotcmd::OverlayOpen),
            bar(),
            item("&Playback", cmd::CM_PLAYBACKSAVED),
        end(),
        bar(),
        item("E&xport Image...\tX", plotcmd::ExportImage),
        item("Export Da&ta...\tAlt+X", plotcmd::ExportData),
        bar(),
        item("&Print...\tCtrl+P", plotcmd::Print),
        bar(),
        popup("A&verage"),
            item("&Columns", cmd::CM_AVERAGECOLUMNS),
            item("&Tests...", cmd::CM_AVERAGETESTS),
            bar(),
            item("Prompt to delete files", cmd::CM_PROMPTDELETEFILES),
        end(),
        item("&Post Process...", cmd::CM_POSTPROCESS),
        bar(),
        item("&Lumaro...", cmd::CM_LUMARO),
        item("Lumaro S&etup...", cmd::CM_LUMAROSETUP),
        bar(),
        item("Test &Descriptions\tF10", plotcmd::TestDescriptions),
        popup("P&references"),
            item("&Channel order...", cmd::CM_CHANNELORDER),
            item("&Specifications...", cmd::CM_SPECIFICATIONS),
            bar(),
            item("S&ettings...", plotcmd::Settings),
            item("C&ustomization...\tC", plotcmd::Customise),
            bar(),
            item("Atypical comparis&ons", plotcmd::DisparateOverlays),
            bar(),
            item("Show &Defaults", plotcmd::ShowDefaults),
        end(),
        bar(),
        item("&Close", plotcmd::Close),
    end(),
};

// Screen n carries FirstScreen + n - 1, so Screen 10 is FirstScreen + 9 and takes the key 0; the
// accelerator rows repeat these offsets and have to change with them. "Compare Mode" and "Color
// Mode" are popups without a command id, so the keys in their labels belong to NextCompareMode and
// OtherColourMode, which stand only in the accelerator table. "Other..." sends the same id as
// "Settings..." under Preferences, so a handler cannot tell the two apart by id.
constexpr MenuEntry Tail[] = {
    popup("&Settings"),
        item("Dual &X-axes", plotcmd::DualX),
        item("Dual &Y-axes\tY", plotcmd::DualY),
        bar(),
        popup("&Compare Mode\tShift+F2"),
            item("&Normal", plotcmd::CompareNormal),
            bar(),
            item("&% Change", plotcmd::CompareChange),
            item("&Difference", plotcmd::CompareDifference),
        end(),
        bar(),
        popup("C&olor Mode\tF12"),
            item("Color is &Test", plotcmd::ColourIsTest),
            item("Color is &Channel", plotcmd::ColourIsChannel),
        end(),
        item("C&hange colors...", plotcmd::ChangeColours),
        bar(),
        popup("&Line Style"),
            item("&Default", plotcmd::LineDefault),
            bar(),
            item("&Thin", plotcmd::LineThin),
            item("&Medium", plotcmd::LineMedium),
            item("T&hick", plotcmd::LineThick),
        end(),
        bar(),
        item("Oth&er...", plotcmd::Settings),
    end(),
    popup("&View"),
        item("&Cursor\tAlt+C", plotcmd::Cursor),
        item("Test &Description\tAlt+D", plotcmd::TestDescription),
        bar(),
        item("Ma&ximums\tM", plotcmd::Maximums),
        bar(),
        item("&Zoom In\tAlt+Z", plotcmd::Zoom),
        bar(),
        item("&Test Data", cmd::CM_PLOT),
        item("&Tile Vertical\tCtrl+i", cmd::CM_TILEVERTICAL),
        bar(),
        item("&Current Data", cmd::CM_CURRENTDATA),
        item("&Database", cmd::CM_DATABASE),
        item("Co&mmunications", cmd::CM_COMMUNICATIONS),
        bar(),
        item("Screen 1\t1", plotcmd::FirstScreen),
        item("Screen 2\t2", plotcmd::FirstScreen + 1),
        item("Screen 3\t3", plotcmd::FirstScreen + 2),
        item("Screen 4\t4", plotcmd::FirstScreen + 3),
        item("Screen 5\t5", plotcmd::FirstScreen + 4),
        item("Screen 6\t6", plotcmd::FirstScreen + 5),
        item("Screen 7\t7", plotcmd::FirstScreen + 6),
        item("Screen 8\t8", plotcmd::FirstScreen + 7),
        item("Screen 9\t9", plotcmd::FirstScreen + 8),
        item("Screen 10\t0", plotcmd::FirstScreen + 9),
    end(),
    popup("&Tools"),
        item("&Configure...", cmd::CM_TOOLSCONFIGURE),
        bar(),
    end(),
    popup("&Help"),
        item("&Contents and Index\tF1", plotcmd::HelpContents),
        item("&Using Windows Help", plotcmd::HelpUsing),
        bar(),
        popup("&Korvath on the Web"),
            item("&What's New", cmd::CM_WEBWHATSNEW),
            item("&Product Information", cmd::CM_WEBPRODUCTINFO),
            bar(),
            item("Frequently Asked &Questions", cmd::CM_WEBFAQ),
            item("Technical &Support", cmd::CM_WEBSUPPORT),
            bar(),
            item("&Korvath Corporation Home Page", cmd::CM_WEBHOME),
        end(),
        bar(),
        item("&About", cmd::CM_ABOUT),
    end(),
};

// A letter key stands for both of its cases.
const Accelerator Keys[] = {
    {key(Qt::Key_F1), plotcmd::HelpContents},
    {key(Shift, Qt::Key_F2), plotcmd::NextCompareMode},
    {key(Qt::Key_F3), cmd::CM_VIEWCURRENT},
    {key(Shift, Qt::Key_F3), plotcmd::ViewSaved},
    {key(Qt::Key_F4), cmd::CM_SAVECURRENT},
    {key(Qt::Key_F5), cmd::CM_SAVEANDVIEW},
    {key(Shift, Qt::Key_F5), cmd::CM_CUSTOMERDATAPACK},
    {key(Qt::Key_F6), cmd::CM_PRINTCURRENT},
    {key(Shift, Qt::Key_F6), cmd::CM_PRINTSAVED},
    {key(Qt::Key_F7), cmd::CM_SAVEANDPRINT},
    {key(Qt::Key_F8), cmd::CM_SAVEPRINTANDVIEW},
    {key(Qt::Key_F9), cmd::CM_OVERLAYCURRENT},
    {key(Shift, Qt::Key_F9), plotcmd::OverlayOpen},
    {key(Qt::Key_F10), plotcmd::TestDescriptions},
    {key(Qt::Key_F11), cmd::CM_SAVEANDOVERLAY},
    {key(Qt::Key_F12), plotcmd::OtherColourMode},
    {key(Qt::Key_1), plotcmd::FirstScreen},
    {key(Qt::Key_2), plotcmd::FirstScreen + 1},
    {key(Qt::Key_3), plotcmd::FirstScreen + 2},
    {key(Qt::Key_4), plotcmd::FirstScreen + 3},
    {key(Qt::Key_5), plotcmd::FirstScreen + 4},
    {key(Qt::Key_6), plotcmd::FirstScreen + 5},
    {key(Qt::Key_7), plotcmd::FirstScreen + 6},
    {key(Qt::Key_8), plotcmd::FirstScreen + 7},
    {key(Qt::Key_9), plotcmd::FirstScreen + 8},
    {key(Qt::Key_0), plotcmd::FirstScreen + 9},
    {key(Alt, Qt::Key_A), plotcmd::ToggleAll},
    {key(Alt, Qt::Key_C), plotcmd::Cursor},
    {key(Alt, Qt::Key_D), plotcmd::TestDescription},
    {key(Qt::Key_M), plotcmd::Maximums},
    {key(Shift, Qt::Key_M), plotcmd::Maximums},
    {key(Ctrl, Qt::Key_A), plotcmd::ClearAll},
    {key(Ctrl, Qt::Key_I), cmd::CM_TILEVERTICAL},
    {key(Ctrl, Qt::Key_P), plotcmd::Print},
    {key(Qt::Key_R), cmd::CM_RECORDLINE},
    {key(Shift, Qt::Key_R), cmd::CM_RECORDLINE},
    {key(Qt::Key_Y), plotcmd::DualY},
    {key(Shift, Qt::Key_Y), plotcmd::DualY},
    {key(Alt, Qt::Key_Z), plotcmd::Zoom},
};
// clang-format on

} // namespace

// The span points into a constant array with static storage, so it stays valid while the program
// runs and the caller frees nothing.
std::span<const MenuEntry> PlotMenuHead()
{
    return Head;
}

// Four top-level popups in sequence, each closed before the next one opens. The length travels in
// the span; there is no terminating entry.
std::span<const MenuEntry> PlotMenuTail()
{
    return Tail;
}

// Some rows have no menu item, such as F8, Alt+A, Ctrl+A and R, so their command ids do not appear
// in the menu tables. M, R and Y stand twice, plain and with Shift, because the modifier is part
// of the combined key number: Shift+M is another value than M and needs its own row.
std::span<const Accelerator> PlotAccelerators()
{
    return Keys;
}

// Tells whether an item can carry a mark, not whether it is marked now. Ids from both command sets
// meet in one switch as plain ints, so two listed constants with the same value would not compile.
bool IsCheckable(int id)
{
    switch (id) {
    case cmd::CM_PROMPTDELETEFILES:
    case cmd::CM_LUMAROSETUP:
    case plotcmd::DisparateOverlays:
    case plotcmd::ShowDefaults:
    case plotcmd::DualX:
    case plotcmd::DualY:
    case plotcmd::CompareNormal:
    case plotcmd::CompareChange:
    case plotcmd::CompareDifference:
    case plotcmd::ColourIsTest:
    case plotcmd::ColourIsChannel:
    case plotcmd::LineDefault:
    case plotcmd::LineThin:
    case plotcmd::LineMedium:
    case plotcmd::LineThick:
    case plotcmd::Cursor:
    // This is the View item with Alt+D. TestDescriptions, the F10 item under Plot, differs by one
    // letter and is not listed, so it goes on to the range test.
    case plotcmd::TestDescription:
    case plotcmd::Maximums:
        return true;
    default:
        // The screens are matched as a range with both ends included, so LastScreen has to cover
        // the highest offset used in the menu, FirstScreen + 9 for Screen 10.
        return id >= plotcmd::FirstScreen && id <= plotcmd::LastScreen;
    }
}

} // namespace plotmenu
