#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The values the plot preference pages edit, without the pages: which radio button a stored text
// selects, which text a selected button writes, the pages' own defaults and their captions and
// help contexts. The pages read and write through here, so what they show and store is one
// table per value.
namespace plotpref {

inline constexpr std::string_view HelpFile = "Halvex";
inline constexpr std::string_view WriteErrorText = "Error writing to registry.";
inline constexpr std::string_view WriteErrorCaption = "Plot Preferences Error";
inline constexpr std::string_view SheetTitle = "Plot Settings";

// The pages' read buffers, terminator included: a longer value reads as empty text.
inline constexpr std::uint32_t ValueBuffer = 25;
inline constexpr std::uint32_t TitleBuffer = 80;

// The controls the pages share ids with across the suite; every other id is in the tables.
inline constexpr int ColorsButton = 2650;
inline constexpr int PrintButton = 2649;
inline constexpr int PortraitIcon = 2540;
inline constexpr int LandscapeIcon = 2541;

// A radio button and the stored text it stands for.
struct Choice
{
    int button;
    std::string_view text;
};

// A value shown as a group of radio buttons. On set-up the first choice whose text matches the
// stored one (ignoring case) is selected, else `otherwise` (0: none). On apply the selected
// button's text is written, or `unselected` when none is.
struct ChoiceValue
{
    std::string_view name;
    std::string_view pageDefault;
    std::span<const Choice> choices;
    int otherwise;
    std::string_view unselected;
};

int SelectedButton(const ChoiceValue &value, std::string_view stored);
// `button` is the selected one (0: none).
std::string_view WrittenText(const ChoiceValue &value, int button);

// A value shown in an edit field of at most `limit` characters, given back as typed.
struct EditValue
{
    std::string_view name;
    std::string_view pageDefault;
    int edit;
    int limit;
    std::uint32_t buffer;
};

// The group box, the two edits and the three labels that a Manual scaling enables.
struct RangeControls
{
    int group;
    int minimum;
    int maximum;
    int labels[3]; // "Minimum", "Maximum", "to"
};

// The value's stored text; a missing one is created with the page's default first. A value that
// cannot be read (not a string, longer than the buffer) reads as empty text.
std::string ReadValue(std::string_view name, std::string_view pageDefault, std::uint32_t buffer);
// The text written; false when the store refused it.
bool WriteValue(std::string_view name, std::string_view text);

// Display.
extern const ChoiceValue YAxes;
extern const ChoiceValue LegendDetailed;
extern const ChoiceValue ChTextMinMax;
extern const ChoiceValue ColorIsChannel;
extern const ChoiceValue CompareMode;
inline constexpr int IndicatesChannel = 2638;

// X-Axis; the draw order is the active system's parameter, not a value of the viewer.
extern const ChoiceValue AutoX;
extern const EditValue MinX;
extern const EditValue MaxX;
extern const ChoiceValue XAxes;
extern const ChoiceValue DrawOrder;
extern const RangeControls XRange;

// Left and right Y-Axis.
extern const ChoiceValue AutoY;
extern const EditValue MinY;
extern const EditValue MaxY;
extern const ChoiceValue LeftScale;
extern const ChoiceValue LeftGrid;
extern const RangeControls LeftRange;
extern const ChoiceValue AutoRY;
extern const EditValue MinRY;
extern const EditValue MaxRY;
extern const ChoiceValue RightScale;
extern const ChoiceValue RightGrid;
extern const RangeControls RightRange;

// Styles.
extern const ChoiceValue LineStyle;
extern const ChoiceValue GridStyle;
extern const ChoiceValue GridShade;

// Custom Title and Printing.
extern const EditValue CustomTitle;
extern const ChoiceValue Portrait;

// The pages in tab order: dialog id, tab title (the dialog's caption) and help context.
struct PageInfo
{
    int dialog;
    std::string_view caption;
    std::uint32_t helpContext;
};
inline constexpr PageInfo DisplayPage {2501, "Display", 693};
inline constexpr PageInfo XAxisPage {2505, "X-Axis", 694};
inline constexpr PageInfo LeftYPage {2504, "Left Y-Axis", 695};
inline constexpr PageInfo RightYPage {2503, "Right Y-Axis", 695};
inline constexpr PageInfo StylesPage {2502, "Styles", 696};
inline constexpr PageInfo TitlePage {2391, "Custom Title", 697};
inline constexpr PageInfo PrintingPage {2506, "Printing", 698};

// A control's object name on its page's form: "id" and its number.
std::string ControlName(int id);

} // namespace plotpref
