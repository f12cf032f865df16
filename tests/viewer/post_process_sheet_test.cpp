// Post Process: the shown saved test smoothed in the channels chosen in "Post Process Test
// Data", with its description and specification values, written as a new numbered file that is
// then shown; the sheet's questions and refusals, and specification files loaded into it.

#include "tests/processing/smoothing_reference.h"
#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/post_process_rules.h"
#include "viewer/dialogs/filter_page_comment.h"
#include "viewer/dialogs/filter_page_filter.h"
#include "viewer/dialogs/filter_page_spec.h"
#include "viewer/dialogs/filter_sheet.h"
#include "viewer/dialogs/post_process_command.h"

#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "support/byte_order.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace viewertest;

// ---- The test's own reading of a QKD file of format 50 ----

struct Layout
{
    // Byte offset read from the little-endian word at 16. The offsets of header fields used below,
    // such as 764 or 2772, count from here and not from the start of the file.
    std::size_t d = 0; // data section
    // The lines follow the header directly, so line l, counted from 0, begins at first + l *
    // lineSize.
    std::size_t first = 0; // first line
    std::size_t lineSize = 0;
};

// Takes the offset from the file's bytes and the sizes from the parsed copy held beside them in
// the TestFile. The tests apply the same layout to the result, which holds only because they first
// assert that both files have the same size.
Layout layoutOf(const hosttest::TestFile &test)
{
    Layout layout;
    layout.d = qkbytes::readLE32(test.image, 16);
    layout.first = layout.d + test.data.header.size();
    layout.lineSize = test.data.lineSize();
    return layout;
}

// Numbers inside the data section are big-endian, while the offsets near the start of the file are
// little-endian. The bits go through memcpy because reading an integer as a float through a cast
// pointer is undefined behaviour.
float beFloat(std::string_view bytes, std::size_t at)
{
    const std::uint32_t bits = qkbytes::readBE32(bytes, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Where a channel's value lies in a line and its width.
std::pair<std::size_t, std::size_t> placeOf(std::uint16_t c)
{
    // Channels 7 to 12 are 32-bit counts at the start of the line: channel 7 at 0, channel 12 at
    // 20.
    if (c >= 7 && c <= 12)
        return {4u * (c - 7u), 4};
    // Channels from 220 on are 32-bit floats: 220 at 214, 221 at 218.
    if (c >= 220)
        return {214u + 4u * (c - 220u), 4};
    // The other channels are 16-bit numbers from 40 on. Channels 7 to 12 have no slot here, so the
    // numbering closes up over them: 6 lies at 50 and 13 at 52. Channels count from 1; for 0 the
    // unsigned c - 1u would wrap.
    return {40u + 2u * (c <= 6 ? c - 1u : c - 7u), 2};
}

// Used for the counted channels 7 to 12 alone: value = offset + scale / count. For the other
// channels it is read and passed along, but valueOf and bytesFor ignore it.
struct Frequency
{
    double offset = 0;
    double scale = 0;
};

// The two floats lie side by side in a table with a step of 10 bytes per channel. For channel 7
// the offset is at d + 834 and the scale at d + 838.
Frequency frequencyOf(std::string_view image, const Layout &layout, std::uint16_t c)
{
    return {beFloat(image, layout.d + 764 + 10 * c), beFloat(image, layout.d + 768 + 10 * c)};
}

// Gives the value in the units the smoothing works in. A counted channel is therefore smoothed as
// offset + scale / count and not as the raw count, and the two give different results because the
// relation is a reciprocal.
double valueOf(std::string_view line, std::uint16_t c, const Frequency &f)
{
    const std::size_t at = placeOf(c).first;
    if (c >= 7 && c <= 12) {
        // A count of 0 stands for the offset itself, which also avoids dividing by zero.
        const std::uint32_t count = qkbytes::readBE32(line, at);
        return count == 0 ? f.offset : f.offset + f.scale / count;
    }
    if (c >= 220)
        return beFloat(line, at);
    return qkbytes::readBE16(line, at);
}

// The inverse of valueOf: turns a smoothed value back into the bytes the new file must hold, so
// results are compared after rounding and not within a tolerance. With offset 0 and scale 1000, a
// value of 300 gives 3.33, stored as count 3.
std::string bytesFor(double y, std::uint16_t c, const Frequency &f)
{
    std::string out(4, '\0');
    if (c >= 7 && c <= 12) {
        // A value equal to the offset has no finite count and goes back to 0, matching what
        // valueOf reads from 0.
        const double d = y - f.offset;
        qkbytes::writeBE32(out.data(), 0, d == 0 ? 0 : std::uint32_t(std::llround(f.scale / d)));
    } else if (c >= 220) {
        const float value = float(y);
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        qkbytes::writeBE32(out.data(), 0, bits);
    } else {
        // Held to the range of 16 bits before rounding: -3.2 becomes 0 and 70000 becomes 65535,
        // where a plain conversion would wrap or be undefined.
        qkbytes::writeBE16(out.data(), 0,
                           std::uint16_t(std::llround(std::clamp(y, 0.0, 65535.0))));
    }
    // The buffer has room for the widest channel; a 16-bit channel keeps just the first two bytes,
    // which is where writeBE16 put them.
    return out.substr(0, placeOf(c).second);
}

// The 120-byte record of a specification file.
std::string specFile(const std::string &configName, const std::vector<float> &values,
                     const std::string &tag = "P117531")
{
    // Starts as zeros, so a shorter tag or name is followed by NULs. The replace calls swap equal
    // lengths and keep the size at 120. The name has the 9 bytes from 19 to 27; a longer one would
    // be overwritten by the values.
    std::string bytes(120, '\0');
    bytes.replace(0, tag.size(), tag);
    qkbytes::writeLE16(bytes.data(), 8, 100);
    bytes.replace(19, configName.size(), configName);
    // 23 floats fill the record exactly: 28 + 4 * 23 = 120. They are little-endian here, unlike
    // the big-endian values in a test file, so a loaded file has to be converted and not copied.
    for (std::size_t i = 0; i < values.size() && i < 23; ++i)
        qkbytes::writeLEFloat(bytes.data(), 28 + 4 * i, values[i]);
    return bytes;
}

// Replaces the sheet's modal loop and both file dialogs with callbacks into the fixture. A test
// sets script and the answers, issues the command, then looks at the recorded calls and the bytes
// on disk. The callbacks read the members when they are called, so a test may change them between
// two runs, or inside a script.
class PostProcessSheetTest : public ViewerTest
{
protected:
    // The viewer showing a generated test "RUN0042" of that many lines; RUN1.QKD is taken in the
    // data folder, so the new file is proposed as RUN2.QKD. Each sheet is run by `script`.
    ostrelApp &showSource(std::uint32_t lines)
    {
        source_ = writeTest("RUN0042", lines, &test_);
        std::ofstream(suite() / "Data" / "RUN1.QKD") << "taken";
        ostrelApp &app = startViewer();
        EXPECT_EQ(app.ViewTestData(source_.string().c_str()), 0);
        // The sheet is not executed: the script drives it directly, and its result counts as the
        // outcome. A script that never calls accept() therefore stands for a cancelled sheet.
        app.PostProcess().SetSheetRunner([this](FilterSheet &sheet) {
            ++sheetsRun;
            if (script)
                script(sheet);
            return sheet.result();
        });
        app.PostProcess().SetSaveDialog(
                [this](QWidget *, OpenFileData &data, const std::string &title) {
                    // Recorded before the answer is filled in, so the tests see what the dialog
                    // was given and not what it returned.
                    saveAsked.push_back(data);
                    dialogTitles.push_back(title);
                    // An empty answer plays the user cancelling the dialog.
                    if (saveAnswer.empty())
                        return false;
                    data.fileName = saveAnswer;
                    return true;
                });
        app.PostProcess().SetOpenDialog([this](OpenFileData &data, const std::string &title) {
            openAsked.push_back(data);
            dialogTitles.push_back(title);
            if (openAnswer.empty())
                return false;
            data.fileName = openAnswer;
            return true;
        });
        return app;
    }

    // The proposed file. Tests that choose another name, fail or cancel check that it was not
    // created.
    fs::path newFile() const { return suite() / "Data" / "RUN2.QKD"; }

    // Sets every row on or off, so the given channels replace the former selection. The channel is
    // taken from the row's text and not its position, which keeps this right in any sort order. A
    // channel the list doesn't show is passed over silently.
    static void select(FILTER_DLG &page, const std::set<int> &channels)
    {
        QListWidget *list = page.List();
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem *item = list->item(row);
            item->setSelected(
                    channels.count(postprocessrules::ChannelOfItem(item->text().toStdString())));
        }
    }
    static std::set<int> selectedChannels(FILTER_DLG &page)
    {
        std::set<int> channels;
        for (const QListWidgetItem *item : page.List()->selectedItems())
            channels.insert(postprocessrules::ChannelOfItem(item->text().toStdString()));
        return channels;
    }
    // Writes into the spin box's inner edit, as typing does. setValue would limit the number to
    // the range at once, and neither "500" nor an empty text could be tried.
    static void typeOrder(FILTER_DLG &page, const QString &text)
    {
        page.Order()->findChild<QLineEdit *>()->setText(text);
    }
    // The row of the spec page that shows the channel; -1 when none does.
    static int rowOf(SPEC_DLG &page, int channel)
    {
        for (int row = 0; row < SPEC_DLG::RowCount; ++row)
            if (page.RowChannel(row) == channel)
                return row;
        return -1;
    }

    // The smoothed series of a channel as the test computes it from the source, against the
    // values in the new file's data lines; comment lines byte for byte as they were.
    void expectSmoothed(const std::string &result, std::uint16_t channel, int order)
    {
        // Works from the source's values, so the channels can be checked in any order. The
        // assertions in here leave just this method; the calling test goes on.
        SCOPED_TRACE("channel " + std::to_string(channel));
        const Layout layout = layoutOf(test_);
        const Frequency f = frequencyOf(test_.image, layout, channel);
        std::vector<double> x;
        std::vector<std::size_t> dataLines;
        // Only data lines give samples, so the data lines before and after a comment line are
        // neighbours in the series. isComment counts lines from 1 while l counts from 0. dataLines
        // keeps the way back: sample k belongs to file line dataLines[k].
        for (std::size_t l = 0; l < test_.data.lines.size(); ++l) {
            if (test_.data.isComment(std::uint32_t(l + 1)))
                continue;
            dataLines.push_back(l);
            x.push_back(
                    valueOf(std::string_view(test_.image)
                                    .substr(layout.first + l * layout.lineSize, layout.lineSize),
                            channel, f));
        }
        // The series must be longer than twice the order: order 5 needs at least 11 data lines.
        ASSERT_GT(dataLines.size(), std::size_t(2 * order));
        const std::vector<double> y = smoothingtest::Reference(x, order);
        // Counts the values whose bytes differ from the source. Without it a series that smoothing
        // leaves alone would pass even if the viewer had done nothing.
        int changed = 0;
        for (std::size_t k = 0; k < dataLines.size(); ++k) {
            const auto [at, width] = placeOf(channel);
            const std::size_t offset = layout.first + dataLines[k] * layout.lineSize + at;
            const std::string expected = bytesFor(y[k], channel, f);
            ASSERT_EQ(result.substr(offset, width), expected) << "data line " << k;
            changed += test_.image.substr(offset, width) != expected;
        }
        EXPECT_GT(changed, 0) << "the smoothing changed nothing";
    }

    // The source as it was written, both parsed and as raw bytes. It stays the reference even
    // after a test replaces or spoils the file at source_.
    hosttest::TestFile test_;
    fs::path source_;
    std::function<void(FilterSheet &)> script;
    // Expectations inside a script prove nothing if no sheet was ever run, so tests check this
    // count too.
    int sheetsRun = 0;
    std::string saveAnswer;
    std::string openAnswer;
    std::vector<OpenFileData> saveAsked;
    std::vector<OpenFileData> openAsked;
};

// Goes through all three pages in one run, then checks the result in parts: smoothed channels,
// untouched channels, description, values, and the state the viewer is left in.
TEST_F(PostProcessSheetTest, TheNewNumberedFileHoldsTheSmoothedChannelsTheDescriptionAndTheValues)
{
    ostrelApp &app = showSource(300);
    ASSERT_TRUE(app.Commands().IsEnabled(cmd::CM_POSTPROCESS));
    std::string bytesOfSpec77;
    script = [&](FilterSheet &sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Post Process Test Data");
        ASSERT_EQ(sheet.Pages()->count(), 3);
        EXPECT_EQ(sheet.Pages()->tabText(0), "Filter");
        EXPECT_EQ(sheet.Pages()->tabText(1), "Test Description");
        EXPECT_EQ(sheet.Pages()->tabText(2), "Specifications");

        FILTER_DLG &filter = *sheet.FilterPage();
        EXPECT_EQ(filter.Name()->text(), "RUN2");
        EXPECT_EQ(filter.Order()->value(), 3) << "the order a data window starts with";
        // Tests of 150 lines allow 75, half their lines. Half of 300 would be 150, so 100 here
        // shows the fixed upper limit.
        EXPECT_EQ(filter.Order()->maximum(), 100);
        EXPECT_EQ(filter.Sort()->checkState(), Qt::Checked);
        // The runner opens no window, so isVisible() could not tell the cases apart. isVisibleTo
        // asks whether the note would show if its page did.
        EXPECT_FALSE(filter.NoFilterNote()->isVisibleTo(&filter));
        EXPECT_EQ(filter.Group()->title(), "Channels to Filter:  (0 selected)");
        select(filter, {2, 7, 220});
        EXPECT_EQ(selectedChannels(filter), (std::set<int> {2, 7, 220}));
        EXPECT_EQ(filter.Group()->title(), "Channels to Filter:  (3 selected)");
        // Differs from the starting 3, so the smoothed bytes show that the typed order was the one
        // used.
        typeOrder(filter, "5");

        COMMENT_DLG &comment = *sheet.CommentPage();
        EXPECT_EQ(comment.Edit()->toPlainText(), "Power run");
        comment.Edit()->setPlainText("Smoothed run\nsecond line");
        // Shown again: the caret at the end of the first line.
        comment.Edit()->moveCursor(QTextCursor::End);
        sheet.Pages()->setCurrentWidget(&comment);
        // "Smoothed run" has 12 characters. The caret was put at the end of the whole text,
        // position 24, just before, so 12 can come only from showing the page.
        EXPECT_EQ(comment.Edit()->textCursor().position(), 12);

        SPEC_DLG &spec = *sheet.SpecPage();
        EXPECT_EQ(spec.Title()->text(), "Specifications from Test: \"RUN0042\"");
        EXPECT_EQ(spec.Second()->text(), "");
        const int displ = rowOf(spec, 78);
        ASSERT_GE(displ, 0);
        EXPECT_EQ(spec.NameLabel(displ)->text(), "Displ");
        // 351.5 has an exact binary form, so the float in the file can be compared with == below.
        spec.ValueEdit(displ)->setText("351.5");

        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    };
    app.Command(cmd::CM_POSTPROCESS);
    ASSERT_EQ(sheetsRun, 1);
    // The streamed text is evaluated only when the check fails, that is, when there is a request;
    // front() is never called on an empty list.
    EXPECT_TRUE(boxes.requests().empty()) << boxes.requests().front().text;

    const std::string result = bytesOf(newFile());
    // The longer description must not move anything: with equal sizes, the source's offsets are
    // used on the result from here on.
    ASSERT_EQ(result.size(), test_.image.size());
    EXPECT_EQ(bytesOf(source_), test_.image) << "the source stays as it was";
    expectSmoothed(result, 2, 5);
    expectSmoothed(result, 7, 5);
    expectSmoothed(result, 220, 5);
    // An unselected channel and the comment lines keep their bytes.
    const Layout layout = layoutOf(test_);
    // Channel 1 was not selected. Its two bytes are compared in every line, comment lines
    // included.
    for (std::size_t l = 0; l < test_.data.lines.size(); ++l) {
        const std::size_t line = layout.first + l * layout.lineSize;
        if (test_.data.isComment(std::uint32_t(l + 1)))
            EXPECT_EQ(result.substr(line, layout.lineSize),
                      test_.image.substr(line, layout.lineSize));
        EXPECT_EQ(result.substr(line + placeOf(1).first, 2),
                  test_.image.substr(line + placeOf(1).first, 2));
    }

    // The word at 12 leads to the description. The edit's single newline is stored as CR LF and a
    // NUL ends the text: 12 + 2 + 11 + 1 = 26 bytes. The length is passed to std::string because
    // the NUL would otherwise be left out.
    const std::size_t comments = qkbytes::readLE32(result, 12);
    EXPECT_EQ(result.substr(comments, 26), std::string("Smoothed run\r\nsecond line\0", 26));
    // The values stand in a table with a step of 6 bytes per channel, the float in the first 4.
    // For channel 78 that is d + 3240.
    EXPECT_EQ(beFloat(result, layout.d + 2772 + 6 * 78), 351.5f);
    for (std::uint16_t c : {77, 79, 80})
        EXPECT_EQ(result.substr(layout.d + 2772 + 6 * c, 4),
                  test_.image.substr(layout.d + 2772 + 6 * c, 4))
                << "untouched value of channel " << c;

    // The new file is shown, and named as the last saved one.
    EXPECT_EQ(platform::nativePath(app.Document().FilePath()), newFile());
    EXPECT_EQ(regparam::Read(binding(), regparam::LastSaveFName), "RUN2");
    EXPECT_EQ(app.PostProcess().Table().smoothingAmount, 5);
}

// The requests add up over the three attempts on the same sheet: one question, then two, then two,
// five in all. The question about the empty selection comes first, and No to it means the one
// about replacing is not reached.
TEST_F(PostProcessSheetTest, NoToEitherQuestionKeepsTheSheetOpenAndYesGoesOn)
{
    ostrelApp &app = showSource(150);
    script = [&](FilterSheet &sheet) {
        FILTER_DLG &filter = *sheet.FilterPage();
        EXPECT_EQ(filter.Order()->maximum(), 75);
        // Answers are queued before accept() because the questions are asked, and answered, inside
        // that call.
        boxes.answerWith({platform::IDNO});
        sheet.accept();
        EXPECT_NE(sheet.result(), QDialog::Accepted) << "No to creating a file with nothing";
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text,
                  "You have not selected any channels to filter.\nDo "
                  "you wish to create a new file anyway?");
        EXPECT_EQ(boxes.requests()[0].caption, "Warning!");
        EXPECT_EQ(boxes.requests()[0].style, platform::MB_YESNO | platform::MB_ICONEXCLAMATION);

        // The source's own name: the file is there to be replaced.
        filter.Name()->setText("RUN0042");
        boxes.answerWith({platform::IDYES, platform::IDNO});
        sheet.accept();
        EXPECT_NE(sheet.result(), QDialog::Accepted) << "No to replacing the file";
        // Request 1 repeats the question about the selection; the one about the existing file is
        // request 2.
        ASSERT_EQ(boxes.requests().size(), 3u);
        const std::string path = (suite() / "Data").string() + "\\RUN0042.QKD";
        EXPECT_EQ(boxes.requests()[2].text,
                  "\"" + path
                          + "\"\nThe file \"RUN0042.QKD\" already "
                            "exists.\nDo you wish to replace it?");
        EXPECT_EQ(boxes.requests()[2].caption, "Warning!");
        EXPECT_EQ(boxes.requests()[2].style, platform::MB_YESNO | platform::MB_ICONEXCLAMATION);

        boxes.answerWith({platform::IDYES, platform::IDYES});
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    };
    app.Command(cmd::CM_POSTPROCESS);
    EXPECT_EQ(boxes.requests().size(), 5u);
    // No answer left over: each queued answer was used up by a question.
    EXPECT_EQ(boxes.pendingAnswers(), 0u);
    EXPECT_FALSE(fs::exists(newFile()));

    // Nothing smoothed: every line as it was; the file was replaced whole and is shown.
    const std::string result = bytesOf(source_);
    // The target was the source itself, so the comparison is with the bytes kept in test_ and not
    // with the file on disk.
    ASSERT_EQ(result.size(), test_.image.size());
    const Layout layout = layoutOf(test_);
    const std::size_t linesEnd = layout.first + test_.data.lines.size() * layout.lineSize;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both blocks of binary data on
    // failure.
    EXPECT_TRUE(result.substr(layout.first, linesEnd - layout.first)
                == test_.image.substr(layout.first, linesEnd - layout.first));
    EXPECT_EQ(platform::nativePath(app.Document().FilePath()), source_);
    EXPECT_EQ(app.Document().LineCount(), 150);
}

// The first run tries the controls of the filter page and saves under a browsed name; the second,
// which is cancelled, shows what the page remembers.
TEST_F(PostProcessSheetTest, TheFilterPageListsSortsSelectsAndSuggests)
{
    ostrelApp &app = showSource(150);
    saveAnswer = (suite() / "Data" / "CHOSEN.qkd").string();
    int helpShown = 0;
    app.PostProcess().SetHelpOpener([&] { ++helpShown; });
    script = [&](FilterSheet &sheet) {
        FILTER_DLG &filter = *sheet.FilterPage();
        QListWidget *list = filter.List();
        // By name, ascending: the texts sort by their names.
        std::vector<std::string> names;
        // The name starts at the fifth character of the row's text. Upper and lower case are made
        // equal because the list's order ignores case.
        for (int row = 0; row < list->count(); ++row)
            names.push_back(list->item(row)->text().mid(4).trimmed().toLower().toStdString());
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        EXPECT_TRUE(std::find(names.begin(), names.end(), "torque") != names.end());
        const int listed = list->count();

        select(filter, {1, 2});
        // Descending, then table order: the same channels stay selected.
        filter.Sort()->click();
        // The box has three states: checked sorts ascending, partially checked descending, and
        // unchecked gives table order with channel 1 first. A click on the checked box moves it to
        // unchecked.
        EXPECT_EQ(filter.Sort()->checkState(), Qt::Unchecked);
        EXPECT_EQ(postprocessrules::ChannelOfItem(list->item(0)->text().toStdString()), 1);
        EXPECT_EQ(selectedChannels(filter), (std::set<int> {1, 2}));
        filter.Sort()->setCheckState(Qt::PartiallyChecked);
        // Setting the state in code emits no clicked signal, so the handler is called by hand.
        filter.CmSortByName();
        std::vector<std::string> descending;
        for (int row = 0; row < list->count(); ++row)
            descending.push_back(list->item(row)->text().mid(4).trimmed().toLower().toStdString());
        // Reading backwards turns the ascending check into a descending one and still allows equal
        // names.
        EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
        EXPECT_EQ(list->count(), listed);
        EXPECT_EQ(selectedChannels(filter), (std::set<int> {1, 2}));
        EXPECT_EQ(filter.Group()->title(), "Channels to Filter:  (2 selected)");

        // One button does both: once everything is selected it offers "Select None", and the next
        // click clears the list and restores its label.
        filter.SelectAll()->click();
        EXPECT_EQ(filter.SelectAll()->text(), "Select None");
        EXPECT_EQ(int(list->selectedItems().size()), listed);
        EXPECT_EQ(filter.Group()->title().toStdString(),
                  "Channels to Filter:  (" + std::to_string(listed) + " selected)");
        filter.SelectAll()->click();
        EXPECT_EQ(filter.SelectAll()->text(), "Select All");
        EXPECT_TRUE(list->selectedItems().empty());
        select(filter, {2});

        filter.Suggest()->click();
        // The suggested 7 is also the order expectSmoothed uses on the saved file below, so the
        // suggestion has to reach the smoothing and not just the spin box.
        EXPECT_EQ(filter.Order()->value(), 7);

        // Every page's Help opens the sheet's topic.
        for (int page = 0; page < sheet.Pages()->count(); ++page)
            sheet.Pages()
                    ->widget(page)
                    ->findChild<QDialogButtonBox *>()
                    ->button(QDialogButtonBox::Help)
                    ->click();
        EXPECT_EQ(helpShown, 3);

        // The field shows the chosen name without folder or extension, yet the file must appear at
        // exactly the chosen path, where bytesOf(saveAnswer) reads it.
        filter.Browse()->click();
        EXPECT_EQ(filter.Name()->text(), "CHOSEN");
        EXPECT_EQ(filter.NameEchoLabel()->text(), "CHOSEN");
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    };
    app.Command(cmd::CM_POSTPROCESS);
    ASSERT_EQ(saveAsked.size(), 1u);
    EXPECT_EQ(dialogTitles.back(), "Save as...");
    EXPECT_EQ(saveAsked[0].filter,
              "Data Files (*.QKD)|*.qkd|Post Mortem (*.QKP)|*.qkp|All Data "
              "Files (*.QKD, *.QKP)|*.qkd;*.qkp|");
    EXPECT_EQ(saveAsked[0].defaultExtension, "QKD");
    EXPECT_EQ(saveAsked[0].initialFolder, app.LastFolder());
    // The dialog opens on the proposed name, which shows that browsing starts from what the name
    // field held.
    EXPECT_EQ(saveAsked[0].fileName, (suite() / "Data").string() + "\\RUN2.QKD");
    EXPECT_TRUE(boxes.requests().empty());
    const std::string result = bytesOf(saveAnswer);
    ASSERT_EQ(result.size(), test_.image.size());
    expectSmoothed(result, 2, 7);
    EXPECT_FALSE(fs::exists(newFile()));

    // The order and the name order stay for the next run; the selection does not.
    script = [&](FilterSheet &sheet) {
        EXPECT_EQ(sheet.FilterPage()->Order()->value(), 7);
        EXPECT_EQ(sheet.FilterPage()->Sort()->checkState(), Qt::PartiallyChecked);
        EXPECT_TRUE(sheet.FilterPage()->List()->selectedItems().empty());
        // The new file is the one shown now: its name, without digits, numbered.
        EXPECT_EQ(sheet.FilterPage()->Name()->text(), "CHOSEN1");
        EXPECT_EQ(sheet.SpecPage()->Title()->text(), "Specifications from Test: \"CHOSEN\"");
    };
    app.Command(cmd::CM_POSTPROCESS);
    EXPECT_EQ(sheetsRun, 2);
    EXPECT_FALSE(fs::exists(newFile())) << "cancelled: nothing made";
}

// First the order alone, in sheets that are never accepted; then one sheet whose name and value
// are refused until both are good.
TEST_F(PostProcessSheetTest, TheTypedOrderIsClampedAndABadNameOrNumberIsRefused)
{
    ostrelApp &app = showSource(150);
    const struct
    {
        const char *typed;
        int order;
    } orders[] = {{"500", 75}, {"0", 1}, {"-3", 1}, {"", 1}, {"12", 12}};
    for (const auto &o : orders) {
        // The script refers to the loop's o. This holds because the command runs it before the
        // pass ends, and a new script is set before the next command.
        script = [&](FilterSheet &sheet) {
            select(*sheet.FilterPage(), {2});
            typeOrder(*sheet.FilterPage(), o.typed);
            // CanClose alone takes over the typed text: the sheet is not accepted and no file is
            // made, yet the limited order is in the table afterwards. With 150 lines "500" becomes
            // 75, and an empty text becomes 1.
            EXPECT_TRUE(sheet.FilterPage()->CanClose());
            EXPECT_EQ(sheet.FilterPage()->Order()->value(), o.order);
        };
        app.Command(cmd::CM_POSTPROCESS);
        EXPECT_EQ(app.PostProcess().Table().smoothingAmount, o.order) << o.typed;
    }
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_FALSE(fs::exists(newFile()));

    script = [&](FilterSheet &sheet) {
        FILTER_DLG &filter = *sheet.FilterPage();
        select(filter, {2});
        // The last text consists of separators only. They are dropped from a name, so it counts as
        // empty like the blanks before it.
        for (const char *empty : {"", "   ", "\\/"}) {
            filter.Name()->setText(empty);
            sheet.accept();
            EXPECT_NE(sheet.result(), QDialog::Accepted) << empty;
            ASSERT_FALSE(boxes.requests().empty());
            EXPECT_EQ(boxes.requests().back().text, "Please enter a name for the new file.");
            EXPECT_EQ(boxes.requests().back().caption, "Error...");
        }
        // A name with separators stays in the data folder.
        filter.Name()->setText(" ..\\NEW/ ");

        SPEC_DLG &spec = *sheet.SpecPage();
        const int row = rowOf(spec, 80);
        ASSERT_GE(row, 0);
        const std::size_t before = boxes.requests().size();
        // Made of characters that occur in numbers, but not numbers as a whole.
        for (const char *bad : {"1-2", "..", "-"}) {
            spec.ValueEdit(row)->setText(bad);
            sheet.accept();
            EXPECT_NE(sheet.result(), QDialog::Accepted) << bad;
            ASSERT_GT(boxes.requests().size(), before);
            EXPECT_EQ(boxes.requests().back().text,
                      "\"" + std::string(bad)
                              + "\" is not a number.\nPlease enter a value for "
                                "Stroke.");
            EXPECT_EQ(boxes.requests().back().caption, "Error...");
            // The sheet turns to the page with the bad value, so the user sees the field the
            // message names.
            EXPECT_EQ(sheet.Pages()->currentWidget(), &spec);
        }
        // Three bad values gave three messages and nothing else.
        EXPECT_EQ(boxes.requests().size(), before + 3) << "no question while a value is bad";
        spec.ValueEdit(row)->setText("-2.25");
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    };
    app.Command(cmd::CM_POSTPROCESS);
    // Blanks and separators are gone from " ..\NEW/ " but the dots stay, giving "..NEW". Without
    // the separator the dots no longer lead out of the folder.
    const fs::path made = suite() / "Data" / "..NEW.QKD";
    const std::string result = bytesOf(made);
    ASSERT_EQ(result.size(), test_.image.size());
    EXPECT_EQ(beFloat(result, layoutOf(test_).d + 2772 + 6 * 80), -2.25f);
    EXPECT_EQ(platform::nativePath(app.Document().FilePath()), made);
}

// With no channel to choose, the question about an empty selection would make no sense, so
// accept() has to go through without a box.
TEST_F(PostProcessSheetTest, ATestOfOneLineCannotBeFilteredButItsDescriptionStillGoesIntoANewFile)
{
    ostrelApp &app = showSource(1);
    script = [&](FilterSheet &sheet) {
        FILTER_DLG &filter = *sheet.FilterPage();
        EXPECT_TRUE(filter.NoFilterNote()->isVisibleTo(&filter));
        EXPECT_EQ(filter.NoFilterNote()->text(),
                  "This test has fewer than two lines: its channels cannot be filtered.");
        EXPECT_EQ(filter.List()->count(), 0);
        EXPECT_FALSE(filter.List()->isEnabled());
        EXPECT_FALSE(filter.Order()->isEnabled());
        EXPECT_FALSE(filter.Suggest()->isEnabled());
        sheet.CommentPage()->Edit()->setPlainText("One line");
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    };
    app.Command(cmd::CM_POSTPROCESS);
    EXPECT_TRUE(boxes.requests().empty()) << "nothing to ask: no channel can be chosen";
    const std::string result = bytesOf(newFile());
    ASSERT_EQ(result.size(), test_.image.size());
    // "One line" is a character shorter than the source's "Power run". The ninth byte must be the
    // NUL, or the old text's last letter would show behind the new one.
    EXPECT_EQ(result.substr(qkbytes::readLE32(result, 12), 9), std::string("One line\0", 9));
    EXPECT_EQ(app.PostProcess().Table().smoothingAmount, 3) << "the user's order is kept";
}

// Two failures in one viewer, the second started from the state the first left behind. The boxes
// keep counting across both.
TEST_F(PostProcessSheetTest, AFailedRunIsReportedAndTheSourceIsShownAgain)
{
    ostrelApp &app = showSource(150);
    // The chosen file cannot be made: its folder is not there.
    saveAnswer = (suite() / "Missing" / "OUT.QKD").string();
    script = [&](FilterSheet &sheet) {
        select(*sheet.FilterPage(), {2});
        sheet.FilterPage()->CmBrowse();
        sheet.accept();
    };
    app.Command(cmd::CM_POSTPROCESS);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Error saving data file to disk.");
    EXPECT_EQ(boxes.requests()[0].caption, "Error...");
    EXPECT_EQ(boxes.requests()[0].style, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(app.Document().FilePath(), source_.string());
    // The missing folder is not created on the way.
    EXPECT_FALSE(fs::exists(suite() / "Missing"));

    // The source spoilt while the sheet was open: the smoothing fails with its own cause.
    script = [&](FilterSheet &sheet) {
        select(*sheet.FilterPage(), {2});
        // The temporary stream is closed at the end of this statement, so the spoilt bytes are on
        // disk before accept() reads the file. The sheet was opened while the file was still good.
        std::ofstream(source_, std::ios::binary | std::ios::trunc) << "not a test any more";
        sheet.accept();
    };
    app.Command(cmd::CM_POSTPROCESS);
    // Entry 0 belongs to the first run. The second run reports the cause first, then the general
    // message. More boxes may follow, hence the check for at least three.
    const auto requests = boxes.requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[1].caption, "ERROR");
    EXPECT_EQ(requests[1].style, platform::MB_OK | platform::MB_ICONSTOP);
    EXPECT_EQ(requests[2].text, "Error filtering data file.");
    EXPECT_EQ(requests[2].caption, "Error...");
    // This run did not browse, so its target was the proposed name again.
    EXPECT_FALSE(fs::exists(newFile()));
}

// The refused files come first, against a sheet whose values are known, then a cancelled dialog,
// then the good file, which is carried through to the new test.
TEST_F(PostProcessSheetTest, LoadFromFileTakesAGoodSpecificationFileAndRefusesBadOnes)
{
    ostrelApp &app = showSource(150);
    std::vector<float> values;
    for (int i = 0; i < 23; ++i)
        values.push_back(10.5f + float(i));
    // Exact as a float, and so are the other values, which all end in .5; the checks on the result
    // can use ==.
    values[0] = 1234567.875f; // channel 77: longer than the edit shows
    const fs::path config = suite() / "Config";
    // The stream is closed before the path is returned, so the file is complete when the sheet
    // opens it.
    const auto write = [&](const std::string &name, const std::string &bytes) {
        std::ofstream(config / name, std::ios::binary) << bytes;
        return (config / name).string();
    };
    // In small letters, while the viewer's configuration is reported as ENGINE1: the names are
    // compared without regard to case. The bad files are each wrong in one respect: a byte short,
    // another first letter in the tag, another configuration, or not there.
    const std::string good = write("GOOD.CST", specFile("engine1", values));
    const struct
    {
        std::string path;
        std::string text;
        bool stop;
    } bad[] = {
            {write("SHORT.CST", specFile("ENGINE1", values).substr(0, 119)), "Error reading file.",
             true},
            {write("TAG.CST", specFile("ENGINE1", values, "Q117531")),
             "Requested file is not a Specification (.CST) file.", true},
            {write("OTHER.CST", specFile("CELL4", values)),
             "File configuration (.CFA) is incorrect.\nThe Specification file you selected uses "
             "configuration CELL4.\nYou must select a Specification file that uses "
             "configuration ENGINE1.",
             true},
            {(config / "MISSING.CST").string(), "Error opening file.", true},
    };
    script = [&](FilterSheet &sheet) {
        SPEC_DLG &spec = *sheet.SpecPage();
        // Taken before any loading: a refused file must leave every row as it was, not just the
        // first ones.
        std::vector<QString> shown;
        for (int row = 0; row < SPEC_DLG::RowCount; ++row)
            shown.push_back(spec.ValueEdit(row)->text());
        for (int c = 77; c <= 81; ++c)
            EXPECT_GE(rowOf(spec, c), 0) << c;
        // Channel 0 marks a row without a channel; such a row is hidden.
        EXPECT_EQ(spec.RowChannel(5), 0);
        EXPECT_FALSE(spec.ValueEdit(5)->isVisibleTo(&spec));
        const int baro = rowOf(spec, 77);
        EXPECT_EQ(spec.ValueEdit(baro)->text().toStdString(),
                  postprocessrules::SpecValueText(binding().GetChannelValue(1, 77), 2));

        for (const auto &b : bad) {
            SCOPED_TRACE(b.path);
            openAnswer = b.path;
            const std::size_t before = boxes.requests().size();
            spec.Load()->click();
            ASSERT_EQ(boxes.requests().size(), before + 1);
            EXPECT_EQ(boxes.requests().back().text, b.text);
            EXPECT_EQ(boxes.requests().back().caption, "Error...");
            EXPECT_EQ(boxes.requests().back().style, platform::MB_OK | platform::MB_ICONSTOP);
            for (int row = 0; row < SPEC_DLG::RowCount; ++row)
                EXPECT_EQ(spec.ValueEdit(row)->text(), shown[std::size_t(row)]);
        }
        // Cancelling must neither change a value nor bring up a box.
        openAnswer.clear();
        spec.Load()->click();
        EXPECT_EQ(spec.ValueEdit(baro)->text(), shown[std::size_t(baro)]) << "cancelled";

        openAnswer = good;
        const std::size_t before = boxes.requests().size();
        spec.Load()->click();
        EXPECT_EQ(boxes.requests().size(), before);
        // The edit holds 9 characters. Read back, "1234567.8" would become the float 1234567.75
        // and not the file's 1234567.875, so the check on channel 77 at the end shows where the
        // value was taken from.
        EXPECT_EQ(spec.ValueEdit(baro)->text(), "1234567.8") << "as much as the edit holds";
        // Channel 79 is the third value of the file: 10.5 + 2.
        EXPECT_EQ(spec.ValueEdit(rowOf(spec, 79))->text(), "12.5");
        // Without a selected channel, accept() would ask about it, and no answer is queued.
        select(*sheet.FilterPage(), {2});
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    };
    app.Command(cmd::CM_POSTPROCESS);
    // Four bad files, one cancelled dialog and the good file.
    ASSERT_EQ(openAsked.size(), 6u);
    EXPECT_EQ(dialogTitles.back(), "Select file to edit...");
    EXPECT_EQ(openAsked[0].filter, "Specifications (*.CST)|*.cst|");
    EXPECT_EQ(openAsked[0].defaultExtension, "CST");
    EXPECT_EQ(openAsked[0].initialFolder, config.string());

    // Every value of the file, those no row shows included; the one shown cut is not read back
    // from its edit.
    const std::string result = bytesOf(newFile());
    ASSERT_EQ(result.size(), test_.image.size());
    const std::size_t d = layoutOf(test_).d;
    // Channels 77 to 99 are the 23 values of the record, in order, so channel c is value c - 77.
    for (int c = 77; c <= 99; ++c)
        EXPECT_EQ(beFloat(result, d + 2772 + 6 * c), values[std::size_t(c - 77)]) << c;
}

// The viewer is started without a test. The command is there but disabled, and the second half
// calls the function directly, past that state, to show that it refuses by itself.
TEST_F(PostProcessSheetTest, TheCommandNeedsASavedTestShown)
{
    ostrelApp &app = startViewer();
    EXPECT_TRUE(app.Commands().Holds(cmd::CM_POSTPROCESS));
    EXPECT_FALSE(app.Commands().IsEnabled(cmd::CM_POSTPROCESS));
    // Counts a sheet that should not be opened, and returns at once in place of waiting for a
    // user.
    app.PostProcess().SetSheetRunner([this](FilterSheet &) {
        ++sheetsRun;
        return 0;
    });
    EXPECT_EQ(app.PostProcess().PostProcessTestData(nullptr, {}, {}), -1);
    EXPECT_EQ(sheetsRun, 0);
}

} // namespace
