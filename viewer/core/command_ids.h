#pragma once

// Command ids of the main menu, the tool bar and the accelerators, and the commands that other
// windows post to the main window. The menu itself is described in viewer/resources/.
namespace cmd {

inline constexpr int CM_VIEWCURRENT = 2273;
inline constexpr int CM_VIEWCURRENT_TB = 2417;
inline constexpr int CM_VIEWSAVED = 1266;
inline constexpr int CM_VIEWSAVED_TB = 2419;
inline constexpr int CM_SAVEANDVIEW_TB = 2418;
inline constexpr int CM_PLAYBACK_TB = 2420;
inline constexpr int CM_PRINT = 1864;
inline constexpr int CM_PLOT = 2282;
inline constexpr int CM_COLUMNS_TB = 2427;
inline constexpr int CM_CHANNELORDER = 2313;
inline constexpr int CM_TESTDESCRIPTION = 2311;
inline constexpr int CM_CURRENTDATA_TB = 2422;
inline constexpr int CM_DATABASE_TB = 2423;
inline constexpr int CM_CLOSEDATA = 1269;
inline constexpr int CM_AUTODATAREFRESH = 2289;
inline constexpr int CM_SCREEN_FIRST = 2300; // Screen 1; Screen 10 is 2309
inline constexpr int CM_SCREEN_LAST = 2309;
inline constexpr int CM_RECOMPUTESCROLL = 2320;
inline constexpr int CM_ABOUT = 2332;
inline constexpr int CM_REBUILDTOOLS = 2416;
inline constexpr int CM_FORWARDTOMAIN = 1041;
inline constexpr int CM_TOOL_FIRST = 3900;
inline constexpr int CM_EXIT = 24310;
inline constexpr int CM_VIEWSTATUSBAR = 32040;
inline constexpr int CM_VIEWTOOLBAR = 32041;

} // namespace cmd
