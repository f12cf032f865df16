#pragma once

// The chart's property ids and notification codes, as the plot window uses them. Ids are the
// chart's own numbers; values that the window sets without a role here are kept and answered
// back unchanged.
namespace chartid {

// Data: the X and Y cells are floats, cell index = series x points + point.
inline constexpr int Series = 2115;
inline constexpr int Points = 2120;
inline constexpr int XData = 2135;
inline constexpr int YData = 2140;
inline constexpr int NoPointX = 3656;
inline constexpr int NoPointY = 3268;

// Series attributes, one cell per series.
inline constexpr int SeriesLabels = 2125; // tab-ended texts
inline constexpr int LegendEntries = 2624; // series indexes; none listed: every series
inline constexpr int SeriesColours = 2190;
inline constexpr int PointTypes = 3270;
inline constexpr int LineTypes = 3271;
inline constexpr int LineWidth = 3269;
inline constexpr int RightAxisSeries = 3225; // how many of the last series use the right Y axis

// Texts.
inline constexpr int Title = 2105;
inline constexpr int Subtitle = 2110;
inline constexpr int Footer = 2631; // tab-ended lines, each "left|centre|right"
inline constexpr int SpecBlock = 2630; // items ended by "|" or a tab (a tab ends a line)
inline constexpr int XLabel = 3000;
inline constexpr int TopXLabel = 3667;
inline constexpr int LeftYLabel = 3005;
inline constexpr int RightYLabel = 3255;

// Axes. Range modes: 0 automatic, 1 fixed minimum, 2 fixed maximum, 3 both fixed.
inline constexpr int TopXAxis = 3672;
inline constexpr int XRangeMode = 3615;
inline constexpr int XMin = 3620;
inline constexpr int XMax = 3625;
inline constexpr int TopXRangeMode = 3664;
inline constexpr int TopXMin = 3665;
inline constexpr int TopXMax = 3666;
inline constexpr int YRangeMode = 3050;
inline constexpr int YMin = 3055;
inline constexpr int YMax = 3060;
inline constexpr int RightYRangeMode = 3240;
inline constexpr int RightYMin = 3245;
inline constexpr int RightYMax = 3250;
inline constexpr int LeftYScale = 3045; // 1 linear, 2 logarithmic
inline constexpr int RightYScale = 3230;
inline constexpr int LeftGrid = 3043; // 1 grid lines, 0 ticks only
inline constexpr int RightGrid = 3044;
inline constexpr int GridStyle = 3032; // 0 thin, 1 thick, 2 dotted, 3 dashed
inline constexpr int GridColour = 2335;
inline constexpr int PrintOrientation = 2150; // 2 portrait, 1 landscape

// Zoom.
inline constexpr int Zoomed = 3283;
inline constexpr int ZoomXMin = 3248;
inline constexpr int ZoomXMax = 3249;
inline constexpr int ZoomYMin = 3284;
inline constexpr int ZoomYMax = 3285;

// Cursor.
inline constexpr int CursorMode = 2617;
inline constexpr int CursorOff = 2621;
inline constexpr int CursorSeries = 2618;
inline constexpr int ClickRecord = 2610; // ints; see ChartClickRecord

// Annotations at data points.
inline constexpr int AnnotationsShown = 3290;
inline constexpr int AnnotationX = 3291;
inline constexpr int AnnotationY = 3292;
inline constexpr int AnnotationAxis = 3246; // 0 left, 1000 right
inline constexpr int AnnotationColours = 3236;
inline constexpr int AnnotationTexts = 3293;
inline constexpr int AnnotationTextSize = 3242; // percent of the normal size
inline constexpr int AnnotationsMoveable = 2623;

// The free text.
inline constexpr int FreeTextY = 3213;
inline constexpr int FreeTextX = 3216; // -1: at the left edge of the plot area
inline constexpr int FreeTextColour = 3217;
inline constexpr int FreeTextAxis = 3003;
inline constexpr int FreeTexts = 3214;
inline constexpr int FreeTextSize = 3244;

// Read by the window.
inline constexpr int CursorBoxBackground = 2390;
inline constexpr int CursorBoxText = 2395;
inline constexpr int FreeTextDefaultColour = 2405;
inline constexpr int DefaultsShown = 2225;

// Window size.
inline constexpr int WindowHeight = 2200;
inline constexpr int WindowWidth = 2205;
inline constexpr int WindowRect = 2210; // ints: left, top, right, bottom

// Notifications to the parent.
inline constexpr int CursorMoved = 3953;
inline constexpr int Clicked = 3954;
inline constexpr int CursorPlaced = 3956;
inline constexpr int ZoomedIn = 3966;
inline constexpr int ZoomUndone = 3967;

// The message the window posts after each resize.
inline constexpr int ResizeMessage = 3958;

} // namespace chartid

// The record of a click (property 2610): eight 32-bit fields, the area kind the fifth.
struct ChartClickRecord
{
    enum Area {
        Nothing = 0,
        Series = 1,
        Legend = 11,
        Subtitle = 12,
        Specification = 13,
        Title = 14,
        XAxis = 15,
        LeftYAxis = 16,
        RightYAxis = 17,
        Footer = 18,
    };
    static constexpr int Fields = 8;
    static constexpr int X = 0, Y = 1, SeriesIndex = 2, Point = 3, Kind = 4;
};
