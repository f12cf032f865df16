// The plot window's two dialogs: the overlay colours (labels after the files the plot colours,
// the picker and its custom colours, what OK, Apply and Cancel write) and the test description
// notes (the files listed, a file's notes read, trimmed, edited and written back keeping the
// file's own bytes, failed reads and writes, where the dialog opens).

#include "tests/viewer/viewer_fixture.h"

#include "viewer/controls/color_button.h"
#include "viewer/core/plot_notes_texts.h"
#include "viewer/document/overlay_slots.h"
#include "viewer/plot/chart/recording_chart.h"
#include "viewer/plot/draw_window.h"
#include "viewer/plot/overlay_color_dialog.h"
#include "viewer/plot/plot_notes_dialog.h"
#include "viewer/plot/settings_apply.h"

#include "platform/registry.h"
#include "support/registry_values.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace viewertest;

// Drives both dialogs by clicking their widgets, then checks what reached the settings store, the
// test files and the message boxes. The colour fixture sets up the store before it opens a real
// plot window on a recording chart, and its dialogs take their picks from a queue instead of the
// system picker. The notes fixture writes real test files and wraps the library's read and write,
// so that a test can make a call fail and see which paths were used. Both fixtures need the base
// SetUp to have succeeded first, and the two store helpers here serve both.
std::string stored(std::string_view name)
{
    std::string text;
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // a string. After a failed read the caller goes on to compare whatever text holds.
    EXPECT_TRUE(GetSuiteRegString(OstrelSettingsKey, name, text, 100, false)) << name;
    return text;
}

void store(std::string_view name, const std::string &value)
{
    // A failed ASSERT leaves only this helper; the calling test or SetUp runs on with the failure
    // recorded.
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, name, value)) << name;
}

// What Apply sets going, counted.
class CountingApply : public SettingsApply
{
public:
    explicit CountingApply(TDrawWindow &window)
        : SettingsApply(window)
    { }
    // Does not call the base Apply, so a test sees only that the dialog asked for it. The window
    // keeps the settings it had, which lets tests compare the dialog's colours with the window's.
    void Apply() override { ++applied; }
    int applied = 0;
};

class OverlayColourDialogTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before anything is built on the store.
        if (HasFatalFailure())
            return;
        // Files in slots 0, 1, 3 and 5; the one in slot 5 stays hidden.
        store(overlay::OverlayValueName(1), "/data/Second.QKD");
        store(overlay::OverlayValueName(3), "/data/Fourth.qkd");
        store(overlay::OverlayValueName(5), "/data/Hidden.QKD");
        // Stored before the window is made, so that its settings start with a known blue in entry
        // 3. Red is the low byte of the number: (0, 0, 200) is stored as 200 * 65536 = 13107200.
        store("Overlay Color 3", std::to_string(plotnotes::RgbColour(0, 0, 200)));
        window = std::make_unique<TDrawWindow>(
                &dataWindow, [](QWidget *) { return std::make_unique<RecordingChart>(); },
                [] { return false; });
        // Toggling overlays can ask for a build; the empty hook takes the request, so no plot is
        // built while the dialogs are tested.
        window->setBuildHook([](int) {});
        // None of the overlay paths stored above is created as a file; the overlays get these
        // fixed answers instead. The main file's path has backslashes while the overlays' have
        // slashes, and the labels must cut both down to the bare name.
        window->setOverlays({[](const char *) { return 0; }, [] { return 100; }, [] { return 0; }},
                            [] { return std::string("C:\\Tests\\Main.QKD"); });
        window->SetupWindow(0);
        for (const int slot : {1, 3})
            ASSERT_TRUE(window->OverlayCommand(overlay::FirstToggleId - 1 + slot, 0));
        // The main file and slots 1 and 3 make three. Every expected label rests on this count, so
        // the fixture stops here if slot 5 is shown as well or a toggle had no effect.
        ASSERT_EQ(window->overlays()->CountShownFiles(), 3);
        apply = std::make_unique<CountingApply>(*window);
    }

    void TearDown() override
    {
        // Undone here too, for a test that stops before its own reset: the switch is not part of
        // the fixture object and would make the writes of later tests fail.
        platform::setRegistryReadOnlyForTest(false);
        // apply was built on a reference to the window, so it goes first. The dialogs refer to
        // both, and are gone by now because each test holds its own in a local variable.
        apply.reset();
        window.reset();
        ViewerTest::TearDown();
    }

    // The dialog's picker is replaced by a queue: each click on a swatch records the colour the
    // picker would start from and takes the next entry of answers. An empty queue answers like a
    // cancelled picker, so a test fills answers before it clicks.
    std::unique_ptr<OVERLAY_COLOR_DLG> makeDialog()
    {
        auto dialog = std::make_unique<OVERLAY_COLOR_DLG>(nullptr, *apply, *window);
        dialog->SetColourChooser([this](const QColor &initial) {
            starts.push_back(initial);
            std::optional<QColor> answer = answers.empty() ? std::nullopt : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return answer;
        });
        return dialog;
    }

    static std::array<std::string, 10> labelsOf(const OVERLAY_COLOR_DLG &dialog)
    {
        std::array<std::string, 10> labels;
        for (int i = 0; i < 10; ++i)
            labels[std::size_t(i)] = dialog.Label(i)->text().toStdString();
        return labels;
    }

    static std::array<std::string, 10> storedColours()
    {
        std::array<std::string, 10> values;
        for (int i = 0; i < 10; ++i)
            values[std::size_t(i)] = stored(plotnotes::ColourValueName(i));
        return values;
    }

    // Declared before window and therefore destroyed after it, since the plot window is given this
    // widget's address.
    QWidget dataWindow;
    std::unique_ptr<TDrawWindow> window;
    std::unique_ptr<CountingApply> apply;
    std::vector<QColor> starts;
    // Picks still to be handed out, first one first; nullopt stands for a cancelled picker.
    std::vector<std::optional<QColor>> answers;
};

TEST_F(OverlayColourDialogTest, EachLabelNamesTheFileDrawnInItsSwatchsColour)
{
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Select color for each overlay...");
    EXPECT_EQ(dialog->OkButton()->text().toStdString(), "&OK");
    EXPECT_EQ(dialog->ApplyButton()->text().toStdString(), "&Apply");
    EXPECT_EQ(dialog->CancelButton()->text().toStdString(), "&Cancel");
    // Names follow the order of the shown files, not the slot numbers: slots 0, 1 and 3 fill
    // swatches 0, 1 and 2. The rest have placeholders counted from one, so swatch 3 reads (Test4).
    // Slot 5 has a file but is hidden, so its name appears nowhere.
    EXPECT_EQ(labelsOf(*dialog),
              (std::array<std::string, 10> {"Main", "Second", "Fourth", "(Test4)", "(Test5)",
                                            "(Test6)", "(Test7)", "(Test8)", "(Test9)",
                                            "(Test10)"}));
    // Swatches show the window's colours, slot by slot.
    for (int i = 0; i < 10; ++i) {
        const plotnotes::Colour c = window->settings().testColours[std::size_t(i)];
        EXPECT_EQ(dialog->Swatch(i)->Color(),
                  QColor(plotnotes::RedOf(c), plotnotes::GreenOf(c), plotnotes::BlueOf(c)))
                << i;
        EXPECT_EQ(dialog->Colour(i), c) << i;
    }
    // Entry 3 of the stored colours belongs to swatch 3, which has no file at present; the file in
    // slot 3 is drawn in colour 2.
    EXPECT_EQ(dialog->Swatch(3)->Color(), QColor(0, 0, 200));

    // With slot 1 hidden the plot draws slot 3's file in colour 1, and swatch 1 names it.
    ASSERT_TRUE(window->OverlayCommand(overlay::FirstToggleId, 0));
    auto second = makeDialog();
    EXPECT_EQ(labelsOf(*second)[0], "Main");
    EXPECT_EQ(labelsOf(*second)[1], "Fourth");
    EXPECT_EQ(labelsOf(*second)[2], "(Test3)");
}

TEST_F(OverlayColourDialogTest, ASwatchEditsItsOwnSlotAndEachPickStartsFromTheWindowsColour)
{
    auto dialog = makeDialog();
    const std::array<std::string, 10> before = storedColours();
    // Two picks for swatch 3 and a cancel for swatch 7. The last pick must win, and the cancel
    // must leave its colour alone.
    answers = {QColor(10, 20, 30), QColor(40, 50, 60), std::nullopt};
    dialog->Swatch(3)->click();
    dialog->Swatch(3)->click();
    dialog->Swatch(7)->click(); // cancelled
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], QColor(0, 0, 200));
    // The picker starts from the window's colour, which changes only when settings are applied and
    // read again, so the pending pick (10, 20, 30) must not show up here.
    EXPECT_EQ(starts[1], QColor(0, 0, 200)) << "not the first pick";
    const plotnotes::Colour seven = window->settings().testColours[7];
    EXPECT_EQ(
            starts[2],
            QColor(plotnotes::RedOf(seven), plotnotes::GreenOf(seven), plotnotes::BlueOf(seven)));
    EXPECT_EQ(dialog->Colour(3), plotnotes::RgbColour(40, 50, 60));
    EXPECT_EQ(dialog->Swatch(3)->Color(), QColor(40, 50, 60));
    EXPECT_EQ(dialog->Colour(7), seven);
    for (int i : {0, 1, 2, 4})
        EXPECT_EQ(dialog->Colour(i), window->settings().testColours[std::size_t(i)]) << i;
    EXPECT_EQ(storedColours(), before) << "nothing is written before OK or Apply";

    // Cancel writes nothing.
    dialog->CancelButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(storedColours(), before);
    EXPECT_EQ(apply->applied, 0);
}

TEST_F(OverlayColourDialogTest, ThePickerHasTheDialogsOwnCustomColoursAndQtKeepsItsOwn)
{
    // Qt holds one table of sixteen custom colours for the whole application, so the dialog has to
    // put its own in before the picker opens and Qt's back afterwards. Entry i gets (i, 2i, 3i),
    // for instance (5, 10, 15) for 5, so that a lost or shifted entry is noticed.
    std::array<QColor, 16> qtOwn;
    for (int i = 0; i < 16; ++i) {
        qtOwn[std::size_t(i)] = QColor(i, 2 * i, 3 * i);
        QColorDialog::setCustomColor(i, qtOwn[std::size_t(i)]);
    }
    auto dialog = makeDialog();
    std::vector<std::array<QColor, 16>> seen;
    QColor userPick(1, 2, 3);
    dialog->SetColourChooser([&](const QColor &) -> std::optional<QColor> {
        std::array<QColor, 16> now;
        for (int i = 0; i < 16; ++i)
            now[std::size_t(i)] = QColorDialog::customColor(i);
        seen.push_back(now);
        // The user sets a custom colour of their own in the picker.
        QColorDialog::setCustomColor(0, userPick);
        // Answered as cancelled, so the custom colour set just above must be kept even when no
        // colour is picked.
        return std::nullopt;
    });
    dialog->Swatch(0)->click();
    dialog->Swatch(5)->click();
    ASSERT_EQ(seen.size(), 2u);
    // Starts at 1 because entry 0 is the one the picks here change, in a table that outlives the
    // dialog.
    for (std::size_t i = 1; i < 16; ++i) {
        const plotnotes::Colour c = plotnotes::InitialCustomColours[i];
        EXPECT_EQ(seen[0][i],
                  QColor(plotnotes::RedOf(c), plotnotes::GreenOf(c), plotnotes::BlueOf(c)))
                << i;
    }
    EXPECT_EQ(seen[1][0], userPick) << "the user's custom colour lasts for the run";
    // The picker wrote userPick into entry 0 of Qt's table on both clicks; Qt's own sixteen must
    // be back all the same.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(QColorDialog::customColor(i), qtOwn[std::size_t(i)]) << i;

    // A later dialog of the run shares the table; put back as it started for the other tests.
    auto later = makeDialog();
    later->SetColourChooser([&](const QColor &) -> std::optional<QColor> {
        EXPECT_EQ(QColorDialog::customColor(0), userPick);
        QColorDialog::setCustomColor(0, QColor(0, 0, 0));
        return std::nullopt;
    });
    later->Swatch(9)->click();
    EXPECT_EQ(QColorDialog::customColor(0), qtOwn[0]);
}

TEST_F(OverlayColourDialogTest, ApplyWritesAndAppliesAndTheDialogStays)
{
    auto dialog = makeDialog();
    dialog->show();
    answers = {QColor(255, 255, 255), QColor(1, 0, 0)};
    dialog->Swatch(2)->click();
    dialog->Swatch(9)->click();
    dialog->ApplyButton()->click();
    EXPECT_EQ(apply->applied, 1);
    EXPECT_TRUE(dialog->isVisible());
    const std::array<std::string, 10> values = storedColours();
    // White is 255 + 255 * 256 + 255 * 65536 = 16777215. (1, 0, 0) gives 1, which shows that red
    // is the low byte.
    EXPECT_EQ(values[2], "16777215");
    EXPECT_EQ(values[9], "1");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(values[std::size_t(i)], plotnotes::ColourValueText(dialog->Colour(i))) << i;
    EXPECT_TRUE(boxes.requests().empty());

    // Values an Apply wrote stay after Cancel.
    answers = {QColor(5, 5, 5)};
    dialog->Swatch(2)->click();
    dialog->CancelButton()->click();
    // The pick of (5, 5, 5) after Apply would have been stored as 328965; Cancel drops it but does
    // not take back the white already written.
    EXPECT_EQ(stored("Overlay Color 2"), "16777215");
}

TEST_F(OverlayColourDialogTest, OkWritesAndAnswersOneCancelAnswersTwo)
{
    {
        auto dialog = makeDialog();
        answers = {QColor(0x12, 0x34, 0x56)};
        dialog->Swatch(4)->click();
        // Execute blocks until the dialog ends, so the click is queued first and runs inside the
        // dialog's own event loop. Called after Execute, it would never be reached.
        QTimer::singleShot(0, dialog.get(), [&] { dialog->OkButton()->click(); });
        EXPECT_EQ(dialog->Execute(), 1);
        // Red 0x12, green 0x34 and blue 0x56 come out as 0x563412, blue in the highest of the
        // three bytes.
        EXPECT_EQ(stored("Overlay Color 4"), std::to_string(0x563412));
        EXPECT_EQ(apply->applied, 0) << "the caller applies after OK";
    }
    auto dialog = makeDialog();
    answers = {QColor(9, 9, 9)};
    dialog->Swatch(4)->click();
    QTimer::singleShot(0, dialog.get(), [&] { dialog->CancelButton()->click(); });
    EXPECT_EQ(dialog->Execute(), 2);
    EXPECT_EQ(stored("Overlay Color 4"), std::to_string(0x563412));
}

TEST_F(OverlayColourDialogTest, RefusedWritesShowOneBoxAndOkStillEnds)
{
    auto dialog = makeDialog();
    platform::setRegistryReadOnlyForTest(true);
    QTimer::singleShot(0, dialog.get(), [&] { dialog->OkButton()->click(); });
    EXPECT_EQ(dialog->Execute(), 1);
    // Execute has returned but the dialog object still exists, so its Apply button can be clicked
    // for a second refused save.
    dialog->ApplyButton()->click();
    platform::setRegistryReadOnlyForTest(false);
    // The one count comes from the Apply button; OK leaves applying to its caller.
    EXPECT_EQ(apply->applied, 1) << "Apply goes on after the box";
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 2u) << "one box for each save, not one per value";
    for (const auto &request : requests) {
        EXPECT_EQ(request.text, "Error writing to registry.");
        EXPECT_EQ(request.caption, "Color Dialog Error");
        EXPECT_EQ(request.style, platform::MB_OK);
    }
}

// ---- Test description notes ----

class PlotNotesDialogTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        if (HasFatalFailure())
            return;
        first = writeTest("RUN7", 10).string();
        second = writeTest("Cold.start", 10).string();
        // The text ends in blank lines, spaces and a tab to be trimmed on show. The tails lie far
        // behind the text, at 3000 in one file and 4000 in the other, so that a block written to
        // the wrong file can be told from its own.
        writeNotes(first, "Full-load run.\r\nSecond line\r\n\r\n  \t", 3000, "TAIL OF RUN7");
        writeNotes(second, "Cold start notes", 4000, "TAIL OF COLD");
    }

    void writeNotes(const std::string &path, std::string_view text, std::size_t at,
                    std::string_view tail)
    {
        // Zero-filled, so the text needs no terminator of its own and the gap up to the tail is
        // zeros. The copies are unchecked: text must be shorter than at, and at plus the tail must
        // stay inside the block.
        plotnotes::Block block {};
        std::memcpy(block.data(), text.data(), text.size());
        std::memcpy(block.data() + at, tail.data(), tail.size());
        block.back() = 'E';
        ASSERT_EQ(Mx610->WriteComments(path.c_str(), block.data()), 0);
    }
    plotnotes::Block readBlock(const std::string &path) const
    {
        plotnotes::Block block {};
        // A failed read is recorded, and the caller then gets whatever the block holds, zeros if
        // the library wrote nothing.
        EXPECT_EQ(Mx610->ReadComments(path.c_str(), block.data()), 0);
        return block;
    }

    // The library, with reads of failRead and writes answering writeCode.
    NotesLibrary library()
    {
        NotesLibrary bound = BoundNotesLibrary(*Mx610);
        // The lambdas read failRead and writeCode through this at each call, so a test can change
        // them while the dialog is open. A forced failure never reaches the library: a failed read
        // leaves the block untouched, a failed write the file. The path is recorded either way.
        return {[this, bound](const char *path, char *block) {
                    reads.push_back(path);
                    return path == failRead ? 5 : bound.read(path, block);
                },
                [this, bound](const char *path, const char *block) {
                    writes.push_back(path);
                    return writeCode != 0 ? writeCode : bound.write(path, block);
                }};
    }
    std::unique_ptr<PlotNotesDlg> makeDialog(std::vector<std::string> paths)
    {
        return std::make_unique<PlotNotesDlg>(nullptr, std::move(paths), library(),
                                              [this] { return shift; });
    }
    static std::string field(const PlotNotesDlg &dialog)
    {
        return dialog.NotesField()->toPlainText().toStdString();
    }

    std::string first;
    std::string second;
    // Compared with the whole path; empty, it matches no file and every read goes through to the
    // library.
    std::string failRead;
    // Zero passes writes on to the library; any other value is returned in its place.
    std::int32_t writeCode = 0;
    bool shift = false;
    std::vector<std::string> reads;
    std::vector<std::string> writes;
};

TEST_F(PlotNotesDialogTest, ListsTheFilesAndShowsTheFirstFilesNotesTrimmed)
{
    const std::string noExtension = (suite() / "Data" / "NOEXT").string();
    fs::copy_file(first, noExtension);
    const std::string sameName = (suite() / "Temp" / "RUN7.QKD").string();
    fs::copy_file(second, sameName);
    auto dialog = makeDialog({first, second, noExtension, sameName});
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Test Description Notes");
    EXPECT_EQ(dialog->CloseButton()->text().toStdString(), "&Close");
    EXPECT_EQ(dialog->SaveButton()->text().toStdString(), "&Save");
    ASSERT_EQ(dialog->FileList()->count(), 4);
    std::vector<std::string> lines;
    for (int i = 0; i < dialog->FileList()->count(); ++i)
        lines.push_back(dialog->FileList()->item(i)->text().toStdString());
    // Only the last extension is cut, so Cold.start keeps its dot, and a name without an extension
    // is shown whole. Two files in different folders may give the same line.
    EXPECT_EQ(lines, (std::vector<std::string> {"RUN7", "Cold.start", "NOEXT", "RUN7"}));
    EXPECT_EQ(dialog->FileList()->font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));

    EXPECT_EQ(dialog->FileList()->currentRow(), 0);
    EXPECT_EQ(field(*dialog), "Full-load run.\nSecond line");
    EXPECT_TRUE(dialog->NotesField()->isEnabled());
    // Filling the field from the file must not count as an edit, or Save would be enabled before
    // the user had typed anything.
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());

    dialog->FileList()->setCurrentRow(1);
    EXPECT_EQ(field(*dialog), "Cold start notes");
    // The two files of one name keep their own paths.
    dialog->FileList()->setCurrentRow(3);
    EXPECT_EQ(field(*dialog), "Cold start notes");
    // One read for each file selected, the first on opening. NOEXT was never selected and so is
    // not read, and the second RUN7 is read by its own path, not by its line in the list.
    EXPECT_EQ(reads, (std::vector<std::string> {first, second, sameName}));
    // Reading changes nothing in the file.
    EXPECT_EQ(readBlock(first)[3000], 'T');
    EXPECT_TRUE(boxes.requests().empty());

    // A dialog with no files is refused by an exception from the constructor, so callers must have
    // at least one path.
    EXPECT_THROW(makeDialog({}), EmptyFileList);
}

TEST_F(PlotNotesDialogTest, SaveWritesTheTextKeepingTheFilesOwnBytesAfterIt)
{
    const plotnotes::Block before = readBlock(first);
    auto dialog = makeDialog({first, second});
    dialog->NotesField()->setPlainText("New notes\nline two");
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    dialog->SaveButton()->click();
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());
    const plotnotes::Block after = readBlock(first);
    EXPECT_EQ(std::string(after.data()), "New notes\r\nline two");
    // 9 characters, a CR LF and 8 more make 19. Byte 19 is the new terminator, so the comparison
    // starts at 20, where the rest of the longer old text, 34 bytes, is still in place: Save
    // writes the text and its terminator and clears nothing behind them.
    const std::size_t end = std::strlen("New notes\r\nline two");
    EXPECT_TRUE(std::equal(after.begin() + end + 1, after.end(), before.begin() + end + 1))
            << "the file's own bytes after the text are kept";
    EXPECT_EQ(std::string(after.data() + 3000, 12), "TAIL OF RUN7");
    EXPECT_EQ(readBlock(second)[4000], 'T') << "the other file is untouched";
    EXPECT_TRUE(boxes.requests().empty());

    // The text is bounded by the block.
    dialog->NotesField()->setPlainText(QString(6000, QChar('x')));
    // The field itself cuts the 6000 characters to the limit, so what the user sees is what Save
    // writes. The length read back below also shows that the terminator still fitted into the
    // block.
    EXPECT_EQ(field(*dialog).size(), plotnotes::TextLimit);
    dialog->SaveButton()->click();
    EXPECT_EQ(std::strlen(readBlock(first).data()), plotnotes::TextLimit);
}

TEST_F(PlotNotesDialogTest, AFailedReadClearsAndDisablesAndNothingOfTheFileBeforeIsSaved)
{
    failRead = second;
    auto dialog = makeDialog({first, second});
    dialog->NotesField()->setPlainText("Edited, not saved");
    // Choosing another file drops the unsaved edit, even though the new file cannot be read.
    dialog->FileList()->setCurrentRow(1);
    EXPECT_EQ(field(*dialog), "");
    EXPECT_FALSE(dialog->NotesField()->isEnabled());
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, plotnotes::ReadErrorText(second, 5));
    EXPECT_NE(requests[0].text.find("Error 5"), std::string::npos);
    EXPECT_EQ(requests[0].caption, "Test Description Notes");
    // Save cannot write the first file's text or bytes into the second.
    dialog->SaveButton()->click();
    EXPECT_TRUE(writes.empty());

    // Back on the first file all is as before.
    dialog->FileList()->setCurrentRow(0);
    EXPECT_TRUE(dialog->NotesField()->isEnabled());
    // The notes are read from the file again, so the text typed earlier is gone.
    EXPECT_EQ(field(*dialog), "Full-load run.\nSecond line");
}

TEST_F(PlotNotesDialogTest, AFailedReadOfTheFirstFileLeavesNoBytesForAnother)
{
    // After a failed read the buffer holds no file: a later read's failure cannot hand the
    // bytes of the file read before it to Save, and the next good read brings its own.
    failRead = first;
    auto dialog = makeDialog({first, second});
    EXPECT_FALSE(dialog->NotesField()->isEnabled());
    // Takes effect at once, because the dialog's library looks at this field on each read.
    failRead.clear();
    dialog->FileList()->setCurrentRow(1);
    dialog->NotesField()->setPlainText("Cold");
    dialog->SaveButton()->click();
    const plotnotes::Block after = readBlock(second);
    EXPECT_EQ(std::string(after.data()), "Cold");
    EXPECT_EQ(std::string(after.data() + 4000, 12), "TAIL OF COLD");
    // Offset 3000 is where the first file has its tail. Zeros here and the second file's tail at
    // 4000 show that the block written back came from the second file alone.
    EXPECT_EQ(std::string(after.data() + 3000, 12), std::string(12, '\0'));
}

TEST_F(PlotNotesDialogTest, AFailedWriteIsReportedAndSaveStaysEnabled)
{
    writeCode = 7;
    const plotnotes::Block before = readBlock(first);
    auto dialog = makeDialog({first});
    dialog->NotesField()->setPlainText("Not written");
    dialog->SaveButton()->click();
    // The text is still unsaved, so the user must be able to try again without editing it first.
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, plotnotes::WriteErrorText(first, 7));
    EXPECT_EQ(requests[0].caption, "Test Description Notes");
    EXPECT_EQ(readBlock(first), before);

    // Once the library takes it, Save is done.
    writeCode = 0;
    dialog->SaveButton()->click();
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());
    EXPECT_EQ(std::string(readBlock(first).data()), "Not written");
}

TEST_F(PlotNotesDialogTest, OpensWhereItWasClosedOrCentredWithShift)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Works on the frame, title bar and borders included, and on the whole primary screen, and
    // takes the dialog as shown, because its size is needed for the sum.
    const auto centred = [&](const QWidget &dialog) {
        const QSize size = dialog.frameGeometry().size();
        return QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
    };
    {
        // Nothing stored: centred, and the defaults written.
        auto dialog = makeDialog({first});
        dialog->show();
        EXPECT_EQ(dialog->frameGeometry().topLeft(), centred(*dialog));
        // Zeros stand for no stored place: the pair 0, 0 further down is centred as well, not put
        // in the corner.
        EXPECT_EQ(stored("NotesDlgX"), "0");
        EXPECT_EQ(stored("NotesDlgY"), "0");
        dialog->move(17, 23);
        dialog->CloseButton()->click();
        EXPECT_EQ(stored("NotesDlgX"), "17");
        EXPECT_EQ(stored("NotesDlgY"), "23");
    }
    {
        auto dialog = makeDialog({first});
        dialog->show();
        EXPECT_EQ(dialog->frameGeometry().topLeft(), QPoint(17, 23));
        dialog->reject(); // closing any way keeps the place
    }
    EXPECT_EQ(stored("NotesDlgX"), "17");
    {
        // Shift wins over the stored 17, 23, which would otherwise be used.
        shift = true;
        auto dialog = makeDialog({first});
        dialog->show();
        EXPECT_EQ(dialog->frameGeometry().topLeft(), centred(*dialog));
        dialog->reject();
    }
    shift = false;
    // One coordinate that is not a number spoils the pair: the good 40 is not used by itself.
    for (const auto &[x, y] : {std::pair {"garbage", "40"}, std::pair {"0", "0"}}) {
        store("NotesDlgX", x);
        store("NotesDlgY", y);
        auto dialog = makeDialog({first});
        dialog->show();
        EXPECT_EQ(dialog->frameGeometry().topLeft(), centred(*dialog)) << x << "," << y;
    }
    {
        // Off every screen: pulled onto it.
        store("NotesDlgX", "90000");
        store("NotesDlgY", "-5000");
        auto dialog = makeDialog({first});
        dialog->show();
        const QRect at = dialog->frameGeometry();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(at.top(), area.top());
        // QRect's right() is the last column inside, hence the + 1. On an area from 0 to 799, a
        // frame 300 wide lands at 800 - 300 = 500. A frame wider than the area starts at its left
        // edge instead of beyond it.
        EXPECT_EQ(at.left(), std::max(area.left(), area.right() + 1 - at.width()));
    }
}

} // namespace
