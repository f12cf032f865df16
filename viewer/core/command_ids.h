#pragma once

// Command ids of the main menu, the tool bar and the accelerators, and the commands that other
// windows post to the main window; the status-bar hints of the popups. The menu itself is
// described in viewer/resources/, by these names.
namespace cmd {

// File > Current Test
inline constexpr int CM_VIEWCURRENT = 2273;
inline constexpr int CM_SAVECURRENT = 1267;
inline constexpr int CM_SAVEANDVIEW = 2400;
inline constexpr int CM_PRINTCURRENT = 2401;
inline constexpr int CM_SAVEANDPRINT = 2402;
inline constexpr int CM_SAVEPRINTANDVIEW = 2403; // F8 only
inline constexpr int CM_OVERLAYCURRENT = 2407;
inline constexpr int CM_SAVEANDOVERLAY = 2404;
inline constexpr int CM_PLAYBACKCURRENT = 2409;
// File > Saved Test
inline constexpr int CM_VIEWSAVED = 1266;
inline constexpr int CM_PRINTSAVED = 2405;
inline constexpr int CM_OVERLAYSAVED = 2406;
inline constexpr int CM_PLAYBACKSAVED = 2408;
// File
inline constexpr int CM_SAVEAS = 1268;
inline constexpr int CM_EXPORT = 2285;
inline constexpr int CM_CUSTOMERDATAPACK = 2413;
inline constexpr int CM_PRINT = 1864;
inline constexpr int CM_PRINTSETUP = 2288;
inline constexpr int CM_AVERAGECOLUMNS = 2278;
inline constexpr int CM_AVERAGETESTS = 2279;
inline constexpr int CM_PROMPTDELETEFILES = 2280;
inline constexpr int CM_POSTPROCESS = 2276;
inline constexpr int CM_LUMARO = 2429;
inline constexpr int CM_LUMAROSETUP = 1273;
inline constexpr int CM_TESTDESCRIPTION = 2311;
// File > Preferences
inline constexpr int CM_CHANNELORDER = 2313;
inline constexpr int CM_PROMPTBEFORESAVE = 2425;
inline constexpr int CM_PROMPTDATABASE = 2426;
inline constexpr int CM_PROMPTBEFOREPRINT = 2291;
inline constexpr int CM_PLOTWHENVIEWING = 2411;
inline constexpr int CM_AUTOOPEN = 2292;
inline constexpr int CM_AUTOOVERLAY = 2293;
inline constexpr int CM_AUTODATAREFRESH = 2289;
inline constexpr int CM_EXIT = 24310;
// View
inline constexpr int CM_VIEWTOOLBAR = 32041;
inline constexpr int CM_VIEWSTATUSBAR = 32040;
inline constexpr int CM_PLOT = 2282;
inline constexpr int CM_TILEVERTICAL = 2316;
inline constexpr int CM_TILEVERTICAL_OTHER = 2284; // no menu item or key
inline constexpr int CM_CURRENTDATA = 2324;
inline constexpr int CM_DATABASE = 2325;
inline constexpr int CM_COMMUNICATIONS = 2415;
inline constexpr int CM_SCREEN_FIRST = 2300; // Screen 1; Screen 10 is 2309
inline constexpr int CM_SCREEN_LAST = 2309;
// Tools
inline constexpr int CM_TOOLSCONFIGURE = 2414;
inline constexpr int CM_TOOL_FIRST = 3900; // the user programs
// Help
inline constexpr int CM_HELPCONTENTS = 2330;
inline constexpr int CM_HELPUSING = 2331;
inline constexpr int CM_WEBWHATSNEW = 1093;
inline constexpr int CM_WEBPRODUCTINFO = 1094;
inline constexpr int CM_WEBFAQ = 1097;
inline constexpr int CM_WEBSUPPORT = 1098;
inline constexpr int CM_WEBHOME = 1099;
inline constexpr int CM_ABOUT = 2332;
// The tool bar's own ids
inline constexpr int CM_VIEWCURRENT_TB = 2417;
inline constexpr int CM_SAVEANDVIEW_TB = 2418;
inline constexpr int CM_VIEWSAVED_TB = 2419;
inline constexpr int CM_PLAYBACK_TB = 2420; // also keys P and p
inline constexpr int CM_CURRENTDATA_TB = 2422;
inline constexpr int CM_DATABASE_TB = 2423;
inline constexpr int CM_COLUMNS_TB = 2427;
// Keys without a menu item
inline constexpr int CM_RECORDLINE = 2428;
inline constexpr int CM_PLOTTOGGLEALL = 2560;
inline constexpr int CM_PLOTCLEARALL = 2578;
inline constexpr int CM_PLOTMAXIMUMS = 2690;
inline constexpr int CM_PLOTCOMPAREMODE = 2287;
inline constexpr int CM_PLOTCOLORMODE = 2286;
inline constexpr int CM_PLOTZOOM = 2566;
inline constexpr int CM_CONTEXTMENU = 1284;
// Sent or posted by other windows, or by nothing in the viewer
inline constexpr int CM_SPECIFICATIONS = 2314;
inline constexpr int CM_FACTORYDEFAULTS = 2294;
inline constexpr int CM_HEADINGS = 2290;
inline constexpr int CM_REBUILDTOOLS = 2416;
inline constexpr int CM_CLOSEDATA = 1269;
inline constexpr int CM_NOACTION = 2315;
inline constexpr int CM_FORWARDTOMAIN = 1041;
inline constexpr int CM_RECOMPUTESCROLL = 2320;

} // namespace cmd

// The string ids of the popups' status-bar hints.
namespace menuhint {

inline constexpr int CurrentTest = 2272;
inline constexpr int SavedTest = 1265;
inline constexpr int Average = 2277;
inline constexpr int Preferences = 2312;
inline constexpr int PromptBeforeSaving = 2424;

} // namespace menuhint
