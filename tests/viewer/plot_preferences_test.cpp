// "Plot Settings": the seven preference pages over the plot window's settings store and the
// active system's draw order, what they show and write, and what the plot window makes of it.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/plot_settings.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/chart/recording_chart.h"
#include "viewer/plot/draw_window.h"
#include "viewer/plot/plot_pref_pages.h"
#include "viewer/plot/plot_pref_sheet.h"
#include "viewer/plot/settings_apply.h"

#include "datamodel/registry_param_ids.h"
#include "platform/registry.h"
#include "support/registry_values.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace viewertest;

// Drives the preference sheet as a user would, by clicking its buttons and typing in its fields,
// and checks the result in the registry, in the recorded chart calls and in the plot window's
// settings. The fixture builds a real plot window around a recording chart, and a test opens a
// sheet over that window. Stored values have to be put in place before the sheet opens, because a
// page reads them when its tab is first shown. Posted work runs only when a test calls
// processEvents, so a check placed before that call sees the state before it has run. The
// constants are tab positions and serve as page indexes throughout.
constexpr int Display = 0, XAxis = 1, LeftY = 2, RightY = 3, Styles = 4, Title = 5, Printing = 6;

// Holds one plot window and at most one open sheet. Radio buttons and fields are addressed by page
// index and control id, so a test reads as a list of user actions.
class PlotPrefTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The second argument is a chart factory: it hands ownership of the chart over in the
        // returned pointer and keeps only a raw one for the tests to inspect.
        window = std::make_unique<TDrawWindow>(
                &dataWindow,
                [this](QWidget *) {
                    auto made = std::make_unique<RecordingChart>();
                    chart = made.get();
                    return made;
                },
                [] { return false; });
        window->setBuildHook([this](int page) { builds.push_back(page); });
        window->setLibrary(Mx610);
        // Messages meant for the data window are recorded instead of delivered, so a test can
        // check what was posted and when.
        window->setDataWindowPost([this](std::uint32_t message, std::uint32_t wParam) {
            posts.emplace_back(message, wParam);
        });
        window->SetupWindow(0);
        // The factory must have run by now; a fatal failure here keeps the test body from using a
        // null chart.
        ASSERT_NE(chart, nullptr);
        // Lets work queued during setup run now, so that it does not mix with what a test counts
        // later.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // Done first and unconditionally, because a test that ends early by a failure or an
        // exception could leave the switch on for the next one.
        platform::setRegistryReadOnlyForTest(false);
        // The sheet was built with a reference to the window, so it has to go before the window
        // does.
        sheet.reset();
        window.reset();
        ViewerTest::TearDown();
    }

    PlotPrefSheet &openSheet(int startPage = 0)
    {
        // The returned reference is good until the next openSheet call or TearDown, since both
        // destroy the sheet it names.
        sheet = std::make_unique<PlotPrefSheet>(*window, "Plot Settings", startPage);
        sheet->show();
        return *sheet;
    }
    // The tab shown, which sets its page up the first time.
    TDlgPreferences &visit(int index)
    {
        sheet->Pages()->setCurrentIndex(index);
        TDlgPreferences *page = sheet->Page(index);
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(page->IsSetUp());
        return *page;
    }
    // Throws when the id is unknown: a function that returns a reference cannot use ASSERT, and
    // GoogleTest reports the exception as a failure of the running test. The controls exist before
    // their page is set up, so their fixed texts can be read without a visit.
    QRadioButton &radio(int page, int id)
    {
        QRadioButton *found = sheet->Page(page)->Radio(id);
        if (found == nullptr)
            throw std::runtime_error("no radio button " + std::to_string(id));
        return *found;
    }
    QLineEdit &edit(int page, int id)
    {
        QLineEdit *found = sheet->Page(page)->Edit(id);
        if (found == nullptr)
            throw std::runtime_error("no edit field " + std::to_string(id));
        return *found;
    }
    // Goes through the real button, and Qt ignores click() on a disabled one. With nothing changed
    // this therefore does nothing, which is why tests that write back unchanged pages call
    // ApplyPages directly.
    void apply() { sheet->ApplyButton()->click(); }
    // The sheet run modally and left with one of its buttons as soon as it runs.
    int execute(QDialogButtonBox::StandardButton button)
    {
        // openSheet has already shown the sheet without a modal loop, so it is hidden before
        // Execute runs it modally.
        sheet->hide();
        // Queued before Execute because that call blocks until the sheet is left; the timer fires
        // inside the modal event loop. With the sheet as context, the click is dropped if the
        // sheet is destroyed first.
        QTimer::singleShot(0, sheet.get(),
                           [this, button] { sheet->Buttons()->button(button)->click(); });
        return sheet->Execute();
    }

    static void store(std::string_view name, const std::string &value)
    {
        // ASSERT leaves only this helper, not the calling test, which carries on after a failed
        // store with the failure recorded.
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, name, value)) << name;
    }
    static std::string stored(std::string_view name)
    {
        std::string text;
        // The marker text keeps a value that is absent apart from one stored as an empty string;
        // some tests depend on that difference.
        return GetSuiteRegString(OstrelSettingsKey, name, text, 100, false) ? text : "<missing>";
    }
    static void erase(std::string_view name)
    {
        platform::RegistryKey key;
        ASSERT_EQ(platform::RegistryKey::classesRoot().openKey(
                          "Korvath32\\Applications\\Ostrel", platform::RegAccess::ReadWrite, &key),
                  platform::RegStatus::Ok);
        // Any status but Ok is a failure, so a test cannot go on unnoticed with the value still in
        // place.
        ASSERT_EQ(key.deleteValue(name), platform::RegStatus::Ok) << name;
    }
    std::string drawOrder() const
    {
        // The draw order is a parameter of the system Mx610, not a value under the key that
        // stored() reads, so it needs its own accessors. It records "unsorted": "true" means as
        // recorded, "false" means sorted by X.
        return regparam::Read(*Mx610, regparam::XAxisUnsorted, {}, 25);
    }
    void setDrawOrder(const char *text)
    {
        // A result of zero means the write was refused, which is also what the replaced binding
        // answers in the refused draw order test.
        ASSERT_NE(Mx610->SetRegistryParam(regparam::XAxisUnsorted, text, nullptr), 0);
    }
    // How often the window has re-read its settings: each reading sets the grid style.
    std::size_t settingsReads() const
    {
        return chart->callsOf("PEnset", chartid::GridStyle).size();
    }

    // Members are destroyed in reverse order, so this widget, whose address the plot window was
    // given, outlives that window.
    QWidget dataWindow;
    std::unique_ptr<TDrawWindow> window;
    // Borrowed from the pointer the factory gave away; not to be used once the window is gone.
    RecordingChart *chart = nullptr;
    // Page numbers passed to the build hook, one entry per call.
    std::vector<int> builds;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> posts;
    std::unique_ptr<PlotPrefSheet> sheet;
};

TEST_F(PlotPrefTest, TheSheetHasItsSevenPagesInTabOrderAndItsButtons)
{
    PlotPrefSheet &s = openSheet();
    EXPECT_EQ(s.windowTitle().toStdString(), "Plot Settings");
    // Caption and dialog id in tab order. The ids do not run in that order, so a page cannot be
    // found by counting up from the first id.
    const std::vector<std::pair<std::string, int>> tabs
            = {{"Display", 2501},      {"X-Axis", 2505}, {"Left Y-Axis", 2504},
               {"Right Y-Axis", 2503}, {"Styles", 2502}, {"Custom Title", 2391},
               {"Printing", 2506}};
    // Fatal, because the loop below indexes both the sheet's pages and this list by the same
    // count.
    ASSERT_EQ(s.Pages()->count(), int(tabs.size()));
    for (int i = 0; i < int(tabs.size()); ++i) {
        EXPECT_EQ(s.Pages()->tabText(i).toStdString(), tabs[std::size_t(i)].first);
        EXPECT_EQ(s.Page(i)->DialogId(), tabs[std::size_t(i)].second);
    }
    EXPECT_EQ(s.Pages()->currentIndex(), Display);
    EXPECT_TRUE(s.Page(Display)->IsSetUp());
    for (int i = XAxis; i <= Printing; ++i)
        EXPECT_FALSE(s.Page(i)->IsSetUp()) << "a tab not shown yet is not set up: " << i;
    for (const auto button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel,
                              QDialogButtonBox::Apply, QDialogButtonBox::Help})
        EXPECT_NE(s.Buttons()->button(button), nullptr);
    EXPECT_FALSE(s.ApplyButton()->isEnabled()) << "nothing changed yet";

    // The group and control texts of a few pages, as the forms carry them.
    std::vector<std::string> groups;
    for (const QGroupBox *box : s.Page(Display)->findChildren<QGroupBox *>())
        groups.push_back(box->title().toStdString());
    // Sorted so that the comparison does not depend on the order in which the group boxes were
    // created.
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups,
              (std::vector<std::string> {"Annotation Position (X-Axis):", "Compare Mode:",
                                         "Legend:", "Line Color:", "Y-Axes:"}));
    EXPECT_EQ(radio(Display, 2657).text().toStdString(), "% Change");
    EXPECT_EQ(radio(XAxis, 2644).text().toStdString(), "Unsorted (as recorded)");
    EXPECT_EQ(radio(Printing, 2647).text().toStdString(), "Portrait");
    EXPECT_EQ(edit(Title, 2250).maxLength(), 79);
    EXPECT_EQ(edit(LeftY, 2672).maxLength(), 12);
    const auto *icon = qobject_cast<QLabel *>(s.Page(Printing)->Control(2540));
    // The cast gives null both for a missing control and for one that is not a label, so this
    // covers both before the pixmap is read.
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
}

// The same sheet is run twice, so leaving it with OK must not destroy it or keep it from running
// again.
TEST_F(PlotPrefTest, ExecuteAnswersOneOnOkOnly)
{
    openSheet();
    EXPECT_EQ(execute(QDialogButtonBox::Ok), 1);
    EXPECT_EQ(execute(QDialogButtonBox::Cancel), 0);
}

// Each value stored in another case (or as an unusual text), the button it selects, and the text
// the page writes back on Apply without a change.
struct RoundTrip
{
    int page;
    // The registry value's name, which is also the key for looking up its buttons in ValueButtons.
    const char *name;
    const char *storedText;
    int selected; // 0: none of the value's buttons
    // The text expected after an unchanged apply; it differs from the stored one in case, or
    // entirely when the stored text is not recognised.
    const char *written;
};

// Unrecognised texts do not share one outcome. "maybe" turns automatic off for the X axis but on
// for the left Y axis, "charcoal" selects the button that writes "LIGHT", and "ratio" selects no
// compare button at all yet is written back as "normal".
const RoundTrip RoundTrips[] = {
        {Display, "Y-Axis", "leftandright", 2631, "LEFTandRIGHT"},
        {Display, "Legend Is Detailed", "FALSE", 2635, "false"},
        {Display, "ChText Is MinMax", "True", 2636, "true"},
        {Display, "Color Is Channel", "nonsense", 2639, "false"},
        {Display, "Compare Mode", "ratio", 0, "normal"},
        {XAxis, "Auto X-Axis", "maybe", 2661, "false"},
        {XAxis, "X-Axis", "TopAndBottom", 2624, "TOPandBOTTOM"},
        {LeftY, "Auto Y-Axis", "maybe", 2670, "true"},
        {LeftY, "LY-Axis", "log", 2622, "LOG"},
        {LeftY, "LY Grid", "Grid", 2620, "GRID"},
        {RightY, "Auto RY-Axis", "FALSE", 2681, "false"},
        {RightY, "RY-Axis", "", 2627, "LINEAR"},
        {RightY, "RY Grid", "ticks", 2630, "TICKS"},
        {Styles, "LineStyle", "Medium", 2654, "medium"},
        {Styles, "Grid style", "dash", 2601, "DASH"},
        {Styles, "Grid shade", "charcoal", 2604, "LIGHT"},
        {Printing, "Print plot as portrait", "TRUE", 2647, "true"},
};

// Every button of each value, so a case's "none" can be checked.
const std::vector<std::pair<std::string, std::vector<int>>> ValueButtons = {
        {"Y-Axis", {2631, 2632}},
        {"Legend Is Detailed", {2634, 2635}},
        {"ChText Is MinMax", {2636, 2637}},
        {"Color Is Channel", {2638, 2639}},
        {"Compare Mode", {2656, 2657, 2658}},
        {"Auto X-Axis", {2660, 2661}},
        {"X-Axis", {2624, 2625}},
        {"Auto Y-Axis", {2670, 2671}},
        {"LY-Axis", {2622, 2623}},
        {"LY Grid", {2620, 2621}},
        {"Auto RY-Axis", {2680, 2681}},
        {"RY-Axis", {2626, 2627}},
        {"RY Grid", {2629, 2630}},
        {"LineStyle", {2652, 2653, 2654, 2655}},
        {"Grid style", {2600, 2601, 2602, 2603}},
        {"Grid shade", {2604, 2605, 2606}},
        {"Print plot as portrait", {2647, 2648}},
};

// An unknown name gives an empty list, over which the caller's loop checks nothing. A name added
// to RoundTrips therefore needs an entry in ValueButtons with exactly the same spelling.
std::vector<int> ButtonsOf(const std::string &name)
{
    for (const auto &[value, buttons] : ValueButtons)
        if (value == name)
            return buttons;
    return {};
}

TEST_F(PlotPrefTest, PagesShowTheStoredTextsIgnoringCaseAndWriteThemAsTheTablesSpellThem)
{
    for (const RoundTrip &c : RoundTrips)
        store(c.name, c.storedText);
    store("MIN X", "-5 rpm");
    store("MAX Y", "1e3");
    // The accented letter is stored as the single byte E9. The page has to show it as U+00E9 and
    // write the same one byte back, not its two-byte UTF-8 form.
    store("User custom plot str", "Korvath Test Cell 3 \xE9");
    setDrawOrder("");
    openSheet();
    for (int page = Display; page <= Printing; ++page)
        visit(page);

    // Looks at the unselected buttons as well as the expected one. For "ratio" the expected id is
    // 0, which matches no button, so 2656, 2657 and 2658 must all be unchecked.
    for (const RoundTrip &c : RoundTrips)
        for (const int button : ButtonsOf(c.name))
            EXPECT_EQ(radio(c.page, button).isChecked(), button == c.selected)
                    << c.name << " \"" << c.storedText << "\" button " << button;
    EXPECT_TRUE(radio(XAxis, 2644).isChecked()) << "an empty draw order shows Unsorted";
    EXPECT_FALSE(radio(XAxis, 2643).isChecked());
    EXPECT_EQ(edit(XAxis, 2662).text().toStdString(), "-5 rpm");
    // This test stores no MAX X, so the field shows the value it has without one being set here.
    EXPECT_EQ(edit(XAxis, 2663).text().toStdString(), "100.0");
    EXPECT_EQ(edit(LeftY, 2673).text().toStdString(), "1e3");
    EXPECT_EQ(edit(Title, 2250).text(), QString::fromUtf8("Korvath Test Cell 3 \u00E9"));
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled()) << "setting up is no change";

    // Called directly because the Apply button is still disabled and a click on it would be
    // ignored.
    sheet->ApplyPages();
    for (const RoundTrip &c : RoundTrips)
        EXPECT_EQ(stored(c.name), c.written) << c.name;
    EXPECT_EQ(stored("MIN X"), "-5 rpm");
    EXPECT_EQ(stored("MAX Y"), "1e3");
    EXPECT_EQ(stored("User custom plot str"), "Korvath Test Cell 3 \xE9");
    // The empty text is not kept: the page shows Unsorted for it and writes what that button
    // stands for.
    EXPECT_EQ(drawOrder(), "true");
    EXPECT_TRUE(boxes.requests().empty());
}

// Makes one choice per value across all pages, applies them together, then goes through some of
// the remaining choices one apply at a time.
TEST_F(PlotPrefTest, EveryChoiceAndFieldTheUserSetsIsWritten)
{
    openSheet();
    for (int page = Display; page <= Printing; ++page)
        visit(page);
    const struct
    {
        int page;
        int button;
        const char *name;
        const char *written;
    } clicks[] = {
            {Display, 2631, "Y-Axis", "LEFTandRIGHT"},
            {Display, 2634, "Legend Is Detailed", "true"},
            {Display, 2637, "ChText Is MinMax", "false"},
            {Display, 2639, "Color Is Channel", "false"},
            {Display, 2658, "Compare Mode", "difference"},
            {XAxis, 2661, "Auto X-Axis", "false"},
            {XAxis, 2624, "X-Axis", "TOPandBOTTOM"},
            {LeftY, 2671, "Auto Y-Axis", "false"},
            {LeftY, 2622, "LY-Axis", "LOG"},
            {LeftY, 2620, "LY Grid", "GRID"},
            {RightY, 2681, "Auto RY-Axis", "false"},
            {RightY, 2626, "RY-Axis", "LOG"},
            {RightY, 2629, "RY Grid", "GRID"},
            {Styles, 2655, "LineStyle", "thick"},
            {Styles, 2603, "Grid style", "THICK"},
            {Styles, 2606, "Grid shade", "DARK"},
            {Printing, 2647, "Print plot as portrait", "true"},
    };
    for (const auto &c : clicks)
        radio(c.page, c.button).click();
    // Kept out of the table because its result goes to the system parameter and is read with
    // drawOrder(), not stored().
    radio(XAxis, 2643).click();
    const struct
    {
        int page;
        int id;
        const char *name;
        const char *typed;
    } typed[] = {
            {XAxis, 2662, "MIN X", "abc"},
            {XAxis, 2663, "MAX X", "123456789012"},
            {LeftY, 2672, "MIN Y", "-1"},
            {LeftY, 2673, "MAX Y", "2.5e2"},
            {RightY, 2682, "MIN RY", ""},
            {RightY, 2683, "MAX RY", "9"},
            {Title, 2250, "User custom plot str", "Dyno Bay 2"},
    };
    // The texts are stored as typed, without a check that they are numbers: "abc" and the empty
    // text are expected back unchanged.
    for (const auto &t : typed)
        edit(t.page, t.id).setText(t.typed);
    // QLineEdit cuts text set from code at its maximum length, so these 13 characters become
    // "123456789012", the very text the table expects for MAX X.
    edit(XAxis, 2663).setText("1234567890123"); // one beyond the field's limit
    EXPECT_TRUE(sheet->ApplyButton()->isEnabled());

    apply();
    for (const auto &c : clicks)
        EXPECT_EQ(stored(c.name), c.written) << c.name;
    for (const auto &t : typed)
        EXPECT_EQ(stored(t.name), t.typed) << t.name;
    EXPECT_EQ(drawOrder(), "false");
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled()) << "applied: nothing left to apply";
    EXPECT_TRUE(boxes.requests().empty());

    // Back to the other choices.
    for (const auto &[page, button, name, written] :
         {std::tuple {Display, 2632, "Y-Axis", "LEFT"},
          {Display, 2657, "Compare Mode", "change"},
          {Styles, 2653, "LineStyle", "thin"},
          {Styles, 2652, "LineStyle", "default"},
          {Styles, 2605, "Grid shade", "MEDIUM"},
          {Printing, 2648, "Print plot as portrait", "false"}}) {
        // Applied after every click because LineStyle occurs twice, first thin and then default; a
        // single apply at the end would only show the last.
        radio(page, button).click();
        apply();
        EXPECT_EQ(stored(name), written) << name;
    }
    radio(XAxis, 2644).click();
    apply();
    EXPECT_EQ(drawOrder(), "true");
}

TEST_F(PlotPrefTest, SettingUpWritesAMissingValuesPageDefaultAndANeverShownPageWritesNothing)
{
    erase("Legend Is Detailed");
    erase("Grid shade");
    // "Bold" is not a text the Styles page writes, so finding it unchanged at the end shows that
    // the page left the value alone.
    store("LineStyle", "Bold");
    store("MIN RY", "77");
    setDrawOrder("false");
    openSheet();
    // The Display page is set up at once: the page's own default, not the window's.
    EXPECT_EQ(stored("Legend Is Detailed"), "true");
    EXPECT_TRUE(radio(Display, 2634).isChecked());
    // A change on the one page that is set up, to show that OK does write that page while the
    // others stay as they were.
    radio(Display, 2658).click();
    ASSERT_EQ(execute(QDialogButtonBox::Ok), 1);
    EXPECT_EQ(stored("Compare Mode"), "difference");
    EXPECT_EQ(stored("Grid shade"), "<missing>") << "the Styles page was never shown";
    EXPECT_EQ(stored("LineStyle"), "Bold");
    EXPECT_EQ(stored("MIN RY"), "77");
    EXPECT_EQ(drawOrder(), "false");
}

// Apply stores "thick", then a thin line is chosen but not applied. Cancel must drop the second
// choice without undoing the first.
TEST_F(PlotPrefTest, CancelWritesNothingThatWasNotApplied)
{
    openSheet();
    visit(Styles);
    radio(Styles, 2655).click();
    apply();
    radio(Styles, 2653).click();
    EXPECT_EQ(execute(QDialogButtonBox::Cancel), 0);
    EXPECT_EQ(stored("LineStyle"), "thick");
}

TEST_F(PlotPrefTest, AStoredTextLongerThanTheFieldIsShownAndWrittenWhole)
{
    // Twenty characters, where the left axis field checked in the first test takes 12. Loading
    // must not cut a stored text, or merely applying the page would shorten the user's value.
    store("MAX RY", "12345678901234567890");
    openSheet();
    visit(RightY);
    EXPECT_EQ(edit(RightY, 2683).text().toStdString(), "12345678901234567890");
    sheet->ApplyPages();
    EXPECT_EQ(stored("MAX RY"), "12345678901234567890");
}

TEST_F(PlotPrefTest, EachRefusedWriteShowsTheBoxAndTheRestOfTheApplyGoesOn)
{
    openSheet();
    for (int page = Display; page <= Printing; ++page)
        visit(page);
    // Besides giving the refused write a text to lose, this change enables the Apply button;
    // without it the click below would do nothing.
    edit(Title, 2250).setText("Never stored");
    const std::size_t readsBefore = settingsReads();
    // Switched on only after the pages are set up, since setting up may itself write missing
    // values and would add boxes to the count.
    platform::setRegistryReadOnlyForTest(true);
    apply();
    platform::setRegistryReadOnlyForTest(false);
    // Five values on Display, X-Axis (the draw order among them), both Y pages; three on Styles;
    // one each on Custom Title and Printing.
    const auto requests = boxes.requests();
    // Four pages with five values make 20, Styles adds three, and the title and printing pages one
    // each: 25. A page that stopped at its first refusal would give fewer.
    ASSERT_EQ(requests.size(), 25u);
    for (const auto &request : requests) {
        EXPECT_EQ(request.text, "Error writing to registry.");
        EXPECT_EQ(request.caption, "Plot Preferences Error");
        EXPECT_EQ(request.style, platform::MB_OK);
    }
    EXPECT_EQ(stored("User custom plot str"), "");
    // Every page still told the window, which re-read its settings once per page.
    QCoreApplication::processEvents();
    // Seven pages give seven readings, not 25: a page tells the window once, however many values
    // it writes and even when the writes are refused.
    EXPECT_EQ(settingsReads(), readsBefore + 7);
}

TEST_F(PlotPrefTest, TheCustomTitleReportsARefusedWriteAsTheOtherPagesDo)
{
    store("User custom plot str", "Old title");
    // Opened on the title; the Display page is set up all the same, as the sheet is built on
    // its first page, and applies its five values each time.
    openSheet(Title);
    // These four checks pin down which pages are set up, because the box counts below follow from
    // it.
    ASSERT_EQ(sheet->Pages()->currentIndex(), Title);
    ASSERT_TRUE(sheet->Page(Title)->IsSetUp());
    ASSERT_TRUE(sheet->Page(Display)->IsSetUp());
    ASSERT_FALSE(sheet->Page(XAxis)->IsSetUp());
    platform::setRegistryReadOnlyForTest(true);
    sheet->ApplyPages();
    // Taken before the title page is applied again, so the two counts differ by that page's boxes
    // alone: 6, then 7.
    const std::size_t withoutTitle = boxes.requests().size();
    // The title page alone; the title's own write adds one box.
    sheet->Page(Title)->Apply();
    platform::setRegistryReadOnlyForTest(false);
    // Asserted only after the registry is writable again, because a failing ASSERT leaves the test
    // at once.
    ASSERT_EQ(withoutTitle, 6u) << "five Display values and the title";
    ASSERT_EQ(boxes.requests().size(), 7u);
    EXPECT_EQ(boxes.requests().back().text, "Error writing to registry.");
    EXPECT_EQ(boxes.requests().back().caption, "Plot Preferences Error");
    EXPECT_EQ(stored("User custom plot str"), "Old title");
}

// What the X-Axis page had written when it came to the draw order.
std::vector<std::string> SeenAtDrawOrder;

TEST_F(PlotPrefTest, ARefusedDrawOrderShowsTheBoxAfterTheOtherValuesAreWritten)
{
    openSheet();
    visit(XAxis);
    radio(XAxis, 2661).click();
    radio(XAxis, 2624).click();
    edit(XAxis, 2662).setText("1");
    edit(XAxis, 2663).setText("2");
    // The list lives outside the test so that the lambda below can fill it without capturing
    // anything; it also outlives the test, hence the clearing.
    SeenAtDrawOrder.clear();
    // Stands in for the system's write and refuses it by answering 0. At that moment it reads the
    // four other values, so the list shows what was already in the registry when the draw order's
    // turn came.
    binding().QKSetRegistryParam = [](std::uint32_t id, const char *, const char *) {
        if (id == regparam::XAxisUnsorted)
            for (const char *name : {"Auto X-Axis", "X-Axis", "MIN X", "MAX X"})
                SeenAtDrawOrder.push_back(stored(name));
        return std::int32_t(0);
    };
    apply();
    EXPECT_EQ(SeenAtDrawOrder, (std::vector<std::string> {"false", "TOPandBOTTOM", "1", "2"}))
            << "the draw order comes last";
    // One box only: the four registry writes succeed and just the draw order is refused.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Error writing to registry.");
    EXPECT_EQ(boxes.requests()[0].caption, "Plot Preferences Error");
}

TEST_F(PlotPrefTest, TheRangeControlsAreEnabledExactlyWhileManualIsSelected)
{
    store("Auto X-Axis", "false");
    store("Auto Y-Axis", "true");
    // An unrecognised text counts as automatic on this page, so its range starts disabled.
    store("Auto RY-Axis", "whatever");
    const struct
    {
        int page;
        int automatic, manual;
        std::vector<int> range;
        bool manualAtStart;
    } pages[] = {
            {XAxis, 2660, 2661, {2665, 2662, 2663, 2666, 2667, 2668}, true},
            {LeftY, 2670, 2671, {2675, 2672, 2673, 2676, 2677, 2678}, false},
            {RightY, 2680, 2681, {2685, 2682, 2683, 2686, 2687, 2688}, false},
    };
    openSheet();
    // Counts the enabled controls. A missing one is reported and counted as disabled, so a result
    // of 6 means the whole range is enabled and 0 means none of it is.
    const auto rangeEnabled = [this](int page, const std::vector<int> &ids) {
        int enabled = 0;
        for (const int id : ids) {
            QWidget *control = sheet->Page(page)->Control(id);
            EXPECT_NE(control, nullptr) << id;
            enabled += control != nullptr && control->isEnabled() ? 1 : 0;
        }
        return enabled;
    };
    for (const auto &p : pages) {
        visit(p.page);
        EXPECT_EQ(rangeEnabled(p.page, p.range), p.manualAtStart ? 6 : 0) << p.page;
        radio(p.page, p.manual).click();
        EXPECT_EQ(rangeEnabled(p.page, p.range), 6) << p.page;
        // The second id in each range list is the minimum field: 2662, 2672 and 2682.
        edit(p.page, p.range[1]).setText("-3");
        radio(p.page, p.automatic).click();
        EXPECT_EQ(rangeEnabled(p.page, p.range), 0) << p.page;
        EXPECT_EQ(edit(p.page, p.range[1]).text().toStdString(), "-3") << "kept, greyed out";
    }
    apply();
    // The typed limit is written even though automatic is selected again, so it is there when the
    // user returns to manual.
    EXPECT_EQ(stored("MIN X"), "-3");
    EXPECT_EQ(stored("Auto X-Axis"), "true");
    EXPECT_EQ(stored("Auto RY-Axis"), "true");
}

TEST_F(PlotPrefTest, ATouchOfAnyControlMakesApplyAvailable)
{
    openSheet();
    const struct
    {
        int page;
        int id;
        bool isEdit;
    } touches[] = {{Display, 2656, false}, {XAxis, 2662, true},    {XAxis, 2644, false},
                   {LeftY, 2621, false},   {RightY, 2683, true},   {Styles, 2602, false},
                   {Title, 2250, true},    {Printing, 2648, false}};
    // The sheet has one Apply button for all its pages, so each round ends with an apply;
    // otherwise the next round would find the button already enabled.
    for (const auto &t : touches) {
        visit(t.page);
        EXPECT_FALSE(sheet->ApplyButton()->isEnabled()) << t.id;
        if (t.isEdit)
            edit(t.page, t.id).setText("x");
        else
            radio(t.page, t.id).click();
        EXPECT_TRUE(sheet->ApplyButton()->isEnabled()) << t.id;
        apply();
    }
}

TEST_F(PlotPrefTest, ColorsWithIndicatesChannelAsksForTheChannelOrderDialogAndWritesNothing)
{
    store("Color Is Channel", "false");
    openSheet();
    // Looked up by its own type, because the colour dialog runner is set on the Display page's
    // class.
    auto *display = sheet->findChild<TDlgDisplayPreferences *>();
    ASSERT_NE(display, nullptr);
    int runs = 0;
    // Replaces the real dialog and counts its runs; the count must stay 0, as this choice leads to
    // a posted message instead.
    display->SetColourDialogRunner([&](QWidget &, SettingsApply &, TDrawWindow &) {
        ++runs;
        return 1;
    });
    // The store still says "false", so the expected message can only come from the button selected
    // on the page.
    radio(Display, 2638).click(); // selected, not applied
    qobject_cast<QPushButton *>(display->Control(2650))->click();
    EXPECT_TRUE(posts.empty()) << "posted, not run at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(posts,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>> {
                      {viewermsg::ChannelOrderDialogMessage, 0}}));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(stored("Color Is Channel"), "false");
}

TEST_F(PlotPrefTest, ColorsWithIndicatesTestRunsTheColourDialogBoundToTheSheet)
{
    store("Color Is Channel", "false");
    openSheet();
    // Sets the Styles page up so that it takes part in the apply; its line style then shows when
    // the sheet was written.
    visit(Styles);
    auto *display = sheet->findChild<TDlgDisplayPreferences *>();
    ASSERT_NE(display, nullptr);
    auto *colors = qobject_cast<QPushButton *>(display->Control(2650));
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->text().toStdString(), "Colors");

    // The dialog's Apply applies every shown page; Cancel afterwards applies nothing more.
    int answer = 2;
    std::vector<std::string> seenByApply;
    // Plays the user inside the dialog: press its Apply, then change the line style behind it,
    // then close with the current answer. The answer is captured by reference, so the second run
    // can close with OK.
    display->SetColourDialogRunner([&](QWidget &parent, SettingsApply &apply, TDrawWindow &plot) {
        EXPECT_EQ(&parent, display);
        EXPECT_EQ(&plot, window.get());
        apply.Apply();
        seenByApply.push_back(stored("LineStyle"));
        radio(Styles, 2653).click(); // changed while the dialog is open
        return answer;
    });
    radio(Styles, 2655).click();
    colors->click();
    // Read inside the runner, so the choice was already in the registry while the dialog was still
    // open.
    EXPECT_EQ(seenByApply, std::vector<std::string> {"thick"});
    EXPECT_EQ(stored("LineStyle"), "thick") << "Cancel: the later change is not applied";
    EXPECT_TRUE(posts.empty());

    answer = 1;
    // The thin line chosen during the first run is still selected and unapplied at this point.
    colors->click();
    EXPECT_EQ(stored("LineStyle"), "thin") << "OK applies the whole sheet";
    QCoreApplication::processEvents();
    EXPECT_TRUE(posts.empty()) << "no channel order dialog";
}

TEST_F(PlotPrefTest, PrintAppliesTheSheetThenPrintsWhatWasSet)
{
    openSheet();
    visit(Printing);
    radio(Printing, 2647).click();
    auto *print = qobject_cast<QPushButton *>(sheet->Page(Printing)->Control(2649));
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->text().toStdString(), "Print...");
    // Drops the calls made while setting up, so the positions compared below belong to this print
    // alone.
    chart->calls.clear();
    print->click();
    EXPECT_EQ(stored("Print plot as portrait"), "true");
    EXPECT_TRUE(chart->callsOf("PElaunchprintdialog").empty()) << "posted, not run at once";
    QCoreApplication::processEvents();
    const auto &calls = chart->calls;
    const auto printAt = std::find_if(calls.begin(), calls.end(), [](const auto &call) {
        return call.operation == "PElaunchprintdialog";
    });
    ASSERT_NE(printAt, calls.end());
    const auto portraitAt = std::find_if(calls.begin(), calls.end(), [](const auto &call) {
        return call.operation == "PEnset" && call.id == chartid::PrintOrientation
                && call.value == 2;
    });
    // The positions are compared by index. If the orientation was not set at all, the search ends
    // at the list's size, which is beyond the print call, and the check fails too.
    EXPECT_LT(portraitAt - calls.begin(), printAt - calls.begin())
            << "the orientation reaches the chart before its print dialog";
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
}

TEST_F(PlotPrefTest, HelpOpensTheCurrentPagesContext)
{
    openSheet();
    std::vector<std::uint32_t> contexts;
    sheet->SetHelpOpener([&](std::uint32_t context) { contexts.push_back(context); });
    for (int page = Display; page <= Printing; ++page) {
        // Help follows the current tab, so the page has to be shown before the button is pressed.
        visit(page);
        sheet->HelpButton()->click();
    }
    // The two Y axis pages share context 695, so seven pages give six different contexts.
    EXPECT_EQ(contexts, (std::vector<std::uint32_t> {693, 694, 695, 695, 696, 697, 698}));
}

TEST_F(PlotPrefTest, AfterOkThePlotWindowHoldsTheNewSettings)
{
    setDrawOrder("true");
    // Starts from the unsorted order, so that sortByX being true at the end must come from the
    // click on 2643.
    ASSERT_FALSE(window->settings().sortByX);
    openSheet();
    for (int page = Display; page <= Printing; ++page)
        visit(page);
    radio(Display, 2631).click();
    radio(Display, 2658).click();
    radio(Display, 2639).click();
    radio(XAxis, 2661).click();
    edit(XAxis, 2662).setText("10");
    edit(XAxis, 2663).setText("6000");
    radio(XAxis, 2643).click();
    radio(LeftY, 2622).click();
    radio(Styles, 2655).click();
    radio(Styles, 2601).click();
    radio(Styles, 2604).click();
    edit(Title, 2250).setText("Dyno Bay 2");
    radio(Printing, 2647).click();
    // Forgets earlier builds, so that the check at the end counts only those that follow from OK.
    builds.clear();
    ASSERT_EQ(execute(QDialogButtonBox::Ok), 1);
    // As the settings command does after OK.
    window->OnApplySettings(CurrentScreen);
    // Runs what was posted by the pages and by OnApplySettings before the settings are examined.
    QCoreApplication::processEvents();

    const plotsettings::PlotSettings &s = window->settings();
    EXPECT_TRUE(s.dualYAxes);
    EXPECT_EQ(s.compareMode, plotsettings::CompareDifference);
    EXPECT_FALSE(s.colourIsChannel);
    EXPECT_FALSE(s.x.automatic);
    // The field's text "10" has become a number here; the registry itself holds text.
    EXPECT_DOUBLE_EQ(s.x.minimum, 10.0);
    EXPECT_DOUBLE_EQ(s.x.maximum, 6000.0);
    EXPECT_TRUE(s.sortByX);
    // The window holds its own numbers for the stored texts: LOG on the left axis gives 2, and
    // below it DASH gives 3 and LIGHT gives 220.
    EXPECT_EQ(s.leftScale, 2);
    EXPECT_EQ(s.lineStyle, plotsettings::LineThick);
    EXPECT_EQ(s.gridStyle, 3);
    EXPECT_EQ(s.gridShade, 220);
    EXPECT_EQ(s.customString, "Dyno Bay 2");
    EXPECT_TRUE(s.portrait);
    EXPECT_FALSE(builds.empty()) << "a change of the plot itself asks for a build";
    // Asks the chart itself, to show that the portrait choice went beyond the window's settings.
    EXPECT_EQ(chart->PEnget(chartid::PrintOrientation), 2);
}

} // namespace
