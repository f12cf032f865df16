// The viewer's string table: menu and tool-bar hints (a text after a line break is the
// tool tip), the About box's texts and the messages of the controller command objects.

#include "viewer/resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table: the number a caller asks for and the text it gets. LoadViewerString
// searches the rows by halving, so a new row has to go in at its numeric place. A row put out of
// order could be stepped over, and its text would then read as absent although it is in the table.
struct Entry
{
    // The search key, and unique. If two rows shared an id, the search would stop at the first of
    // them and the second could not be reached.
    int id;
    // The text as it is stored, with its markers still in it. A line break splits hint from tool
    // tip, so 2417, which begins with one, has a tool tip and an empty hint. 25040 keeps its %d,
    // which the caller has to fill in with a number before showing the text.
    const char *text;
};

// Sorted by id.
// clang-format off
constexpr Entry Strings[] = {
        {1093, "Korvath Website Latest Information"},
        {1094, "Korvath Product Information"},
        {1097, "Korvath Halvex Frequently Asked Questions (FAQ)"},
        {1098, "Korvath Technical Support"},
        {1099, "Korvath Corportation Home page on the World Wide Web"},
        {1265, "Contains operations for displaying, printing, or plotting of data already saved to disk"},
        {1266, "View test data from saved disk file"},
        {1267, "Save data currently recorded in test system to disk"},
        {1268, "Rename currently displayed test"},
        {1269, "Close currently open data"},
        {1273, "Halvex Lumaro settings"},
        {1864, "Print the displayed test data"},
        {2272, "Contains operations for displaying, saving, printing or plotting of data currently in the data acquisition system"},
        {2273, "View data currently recorded in test system"},
        {2276, "Perform data post processing on saved test"},
        {2277, "Contains column and file averaging related items"},
        {2278, "Display column average data (Min/Max/Avg)"},
        {2279, "Average tests saved on disk"},
        {2280, "Enable prompt before deleting data files after averaging tests"},
        {2282, "Toggle graphical plot of data on/off"},
        {2285, "Export test data to comma separated text file"},
        {2288, "Select print options"},
        {2289, "Live update of data display"},
        {2290, "Edit Customer Headings which will display on Test Reports"},
        {2291, "Enable prompt before printing data"},
        {2292, "Automatically view test data whenever saved remotely (from dyno console, handheld, or test profile)"},
        {2293, "Automatically overlay test data whenever saved remotely (from dyno console, handheld, or test profile)"},
        {2294, "Restore all application preferences to original factory defaults"},
        {2300, "Display Group 1 Channel Definitions"},
        {2301, "Display Group 2 Channel Definitions"},
        {2302, "Display Group 3 Channel Definitions"},
        {2303, "Display Group 4 Channel Definitions"},
        {2304, "Display Group 5 Channel Definitions"},
        {2305, "Display Group 6 Channel Definitions"},
        {2306, "Display Group 7 Channel Definitions"},
        {2307, "Display Group 8 Channel Definitions"},
        {2308, "Display Group 9 Channel Definitions"},
        {2309, "Display Group 10 Channel Definitions"},
        {2311, "Edit Test Description comments (notes) which will be saved with test data"},
        {2312, "Contains many user selectable operational preferences"},
        {2313, "Select channels, colors, and scaling"},
        {2314, "Select specification channels to display on plot"},
        {2316, "Resize and move the plot and data windows to occupy the left and right halves of the display respectively"},
        {2324, "Show the current data window"},
        {2325, "Show the database library window"},
        {2330, "Display Help table of contents"},
        {2331, "Display instructions about using Windows Help"},
        {2332, "About this application"},
        {2380, "Ostrel Data Viewer version"},
        {2381, "DLL Version:"},
        {2400, "Save data currently recorded in test system to disk, then view data"},
        {2401, "Print data currently recorded in test system"},
        {2402, "Save data currently recorded in test system to disk, then send it to printer"},
        {2403, "Save data currently recorded in test system to disk, then send it to printer and view data"},
        {2404, "Save data currently recorded in test system to disk, then overlay (or plot) the data"},
        {2405, "Print test data from saved disk file"},
        {2406, "Overlay (or plot) test data from saved disk file"},
        {2408, "Playback test data from saved disk file"},
        {2411, "Enable plotting whenever viewing data"},
        {2413, "Create a data pack to give to customer"},
        {2414, "Customize Halvex menu with user defined programs"},
        {2415, "Show communications interface window"},
        {2417, "\nView Current Test"},
        {2418, "\nSave && View Current Test"},
        {2419, "\nView Saved Test"},
        {2420, "\nPlayback"},
        {2422, "\nCurrent Data"},
        {2423, "\nDatabase"},
        {2424, "Prompt menu"},
        {2425, "Enable prompt before saving data to disk file"},
        {2426, "Enable prompt before adding data file from disk to database"},
        {2427, "\nColumn Averages"},
        {2429, "Lumaro selected data file"},
        {24310, "Close this application"},
        {25000, "Communications with linvar not established"},
        {25010, "Linvar busy - try again"},
        {25020, "Could not obtain global memory handle"},
        {25030, "Communications error with dyno"},
        {25040, "Error %d from communications request"},
        {25042, "Error in data received from server"},
        {25045, "Unable to read configuration file"},
        {25050, "Invalid file type specified"},
        {25060, "Unable to open file"},
        {25070, "File not found"},
        {25072, "Unable to receive data from dyno"},
        {25074, "Unable to send data to dyno"},
        {25076, "No dyno communications"},
        {25080, "Unable to open ostrel data file"},
        {25090, "Memory allocation error"},
        {25100, "Configuration file error"},
        {25110, "No data lines recorded"},
        {25120, "Current data active with different configuration"},
        {25130, "Unable to lock memory on 1st read"},
        {25140, "Unable to lock memory on 2nd read"},
        {25150, "Invalid memory handle received from linvar"},
        {25160, "Configuration file not found"},
        {25180, "Invalid data file version"},
};
// clang-format on

} // namespace

// Finds the row by binary search and returns a pointer to a string literal. The caller must not
// free or change the text, and the pointer stays valid as long as the program runs. The table is a
// compile-time constant, so the function needs no set-up and may be called before main begins. A
// null result is the normal answer for an unknown id, so test it before building a std::string
// from it.
const char *LoadViewerString(int id)
{
    // One past the last row, which is also what the search returns for an id above 25180, the
    // highest in the table.
    const auto *end = std::end(Strings);
    // Gives the first row whose id is not below the wanted one, which need not be a match. For
    // 2313 it is the row 2313 itself; for 2295, which has no row, it is the next one up, 2300. The
    // comparison takes a row on the left and a plain number on the right, so no Entry has to be
    // made up for the search.
    const auto *found = std::lower_bound(
            std::begin(Strings), end, id,
            [](const Entry &entry, int key) { return entry.id < key; });
    // The end test has to come first, because there is no row to read there: 25181 stops at this
    // test. The id test then turns down a mere neighbour, so 2295, which landed on 2300, gives
    // null and not the text of another command.
    return found != end && found->id == id ? found->text : nullptr;
}
