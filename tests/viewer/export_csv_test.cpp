// Export: the shown test written as a comma separated text file through the library's loaded
// test, and a write that fails leaving nothing behind.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/display_groups.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace viewertest;

// Splits at CR LF only, so a lone LF stays inside its line. What follows the last line end is
// always added, even when empty: "a\r\nb\r\n" gives "a", "b" and "".
std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The buffer holds any double with a moderate number of decimals, as the largest has 309 digits
// before the point; longer text would be cut at 511 characters.
std::string fixed(double value, int decimals)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// showSaved() writes a test, shows it in the viewer and replaces the save dialog and the opener by
// recorders. A test sets answer before it exports; left empty, it plays a cancelled dialog.
class ExportCsvTest : public ViewerTest
{
protected:
    ostrelApp &showSaved(std::uint32_t lines)
    {
        // test_ receives the contents of the written file, from which the expected rows are later
        // worked out.
        shown_ = writeTest("Shown", lines, &test_);
        ostrelApp &app = startViewer();
        app.SetSaveDialog([this](QWidget *, OpenFileData &data, const std::string &title) {
            dialogTitles.push_back(title);
            // Copied before the answer is filled in, so asked holds the name and folder the viewer
            // itself proposed.
            asked.push_back(data);
            if (answer.empty())
                return false;
            data.fileName = answer;
            return true;
        });
        // Only records the path, so no other program is started on the exported file.
        app.SetExportOpener([this](const std::string &path) { opened.push_back(path); });
        EXPECT_EQ(app.ViewTestData(shown_.string().c_str()), 0);
        return app;
    }

    // No leftover of a replacement beside the target.
    bool onlyEntry(const fs::path &folder, const std::string &name) const
    {
        // An empty folder passes too, so this does not show that the target exists; the tests read
        // the target as well.
        for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() != name)
                return false;
        }
        return true;
    }

    fs::path shown_;
    hosttest::TestFile test_;
    std::string answer;
    std::vector<OpenFileData> asked;
    std::vector<std::string> opened;
};

TEST_F(ExportCsvTest, TheShownTestIsWrittenLineByLineAndOpened)
{
    ostrelApp &app = showSaved(90);
    ASSERT_TRUE(app.Commands().IsEnabled(cmd::CM_EXPORT));
    const fs::path folder = workDir() / "export";
    fs::create_directories(folder);
    const fs::path target = folder / "Shown.CSV";
    answer = target.string();
    app.Command(cmd::CM_EXPORT);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(dialogTitles.back(), "Save As...");
    EXPECT_EQ(asked[0].fileName, "Shown.CSV");
    EXPECT_EQ(asked[0].filter, "CSV Text Files (*.CSV)|*.csv|");
    EXPECT_EQ(asked[0].defaultExtension, "CSV");
    EXPECT_EQ(asked[0].initialFolder, app.LastFolder());
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(opened, std::vector<std::string> {target.string()});
    EXPECT_TRUE(onlyEntry(folder, "Shown.CSV"));

    const std::string bytes = bytesOf(target);
    ASSERT_FALSE(bytes.empty());
    // The file ends with a single Ctrl-Z, the old DOS end-of-text mark, after the last line end.
    // It is taken off before the split, or the last piece would not be empty.
    EXPECT_EQ(bytes.back(), '\x1A');
    const std::vector<std::string> lines = splitLines(bytes.substr(0, bytes.size() - 1));
    // Headings, 90 test lines, and the empty rest after the last line end.
    ASSERT_EQ(lines.size(), 2u + 90u + 1u);
    EXPECT_EQ(lines.back(), "");

    // The slots of the ten pages in order, nine each, empty ones as the library's no-channel.
    std::vector<const qktestdata::Channel *> slotChannels;
    for (const hosttest::Page &page : test_.pages) {
        // Slots past the channels of a page are kept as null, because an empty slot still takes up
        // a column and leaving it out would shift the later ones.
        for (int s = 0; s < SlotsPerGroup; ++s) {
            slotChannels.push_back(std::size_t(s) < page.channels.size()
                                           ? test_.data.channel(page.channels[s])
                                           : nullptr);
        }
    }
    std::string heading = "Line,";
    std::string units = "no,";
    // Every column ends with a comma, the last one included, in both heading lines and in the rows
    // of values.
    for (const qktestdata::Channel *channel : slotChannels) {
        heading += (channel != nullptr ? channel->name : std::string("------")) + ",";
        units += (channel != nullptr ? channel->units : std::string("------")) + ",";
    }
    EXPECT_EQ(lines[0], heading);
    EXPECT_EQ(lines[1], units);

    int comments = 0;
    for (std::uint32_t n = 1; n <= 90; ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        const std::string &line = lines[n + 1];
        // A comment row has neither a line number nor columns, just its text after the prefix.
        if (test_.data.isComment(n)) {
            ++comments;
            EXPECT_EQ(line, "Comment: " + test_.data.commentText(n));
            continue;
        }
        std::string expected = std::to_string(n) + ",";
        for (const qktestdata::Channel *channel : slotChannels) {
            if (channel == nullptr) {
                // An empty slot is a bare 0, without decimals.
                expected += "0,";
                continue;
            }
            // The library's value is a float.
            const float value = static_cast<float>(*test_.data.expectedValue(n, channel->number));
            expected += fixed(value, channel->decimals) + ",";
        }
        EXPECT_EQ(line, expected);
    }
    // Makes sure that the comment branch really ran; the other 88 lines are rows of values.
    EXPECT_EQ(comments, 2);
}

TEST_F(ExportCsvTest, CancelledOrShiftlessNothingElseAndNoLinesNoCommand)
{
    ostrelApp &app = showSaved(10);
    // answer is still empty, so the dialog is asked once and refused, which must cause neither a
    // box nor an opened file.
    app.ExportCsv();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(boxes.requests().empty());
    app.CmCloseData();
    EXPECT_FALSE(app.Commands().IsEnabled(cmd::CM_EXPORT));
}

TEST_F(ExportCsvTest, AFileThatCannotBeMadeIsReportedAndNothingIsOpened)
{
    ostrelApp &app = showSaved(10);
    // The folder "missing" is never made, so creating the file fails before a byte is written.
    const fs::path nowhere = workDir() / "missing" / "Shown.CSV";
    answer = nowhere.string();
    app.ExportCsv();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Unable to open file.");
    EXPECT_EQ(boxes.requests()[0].caption, "Error");
    // The mask drops the other style bits, so only the icon is compared.
    EXPECT_EQ(boxes.requests()[0].style & platform::MB_ICONEXCLAMATION,
              platform::MB_ICONEXCLAMATION);
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_TRUE(opened.empty());
}

TEST_F(ExportCsvTest, AWriteThatFailsLeavesTheOldFileAndNoPartOfTheNewOne)
{
    // Enough lines for the export to pass the 16 KB limit set below; with a short test the write
    // would succeed.
    ostrelApp &app = showSaved(600);
    const fs::path folder = workDir() / "full";
    fs::create_directories(folder);
    const fs::path target = folder / "Shown.CSV";
    std::ofstream(target, std::ios::binary) << "earlier export";
    answer = target.string();

    // A file size limit stands for a full disk: writes past it fail with EFBIG (the signal
    // that would end the process is ignored meanwhile).
    rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without special rights.
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for every file this process writes, so nothing but the export runs under it.
    // It is lifted before the signal handler returns, as a write past it would otherwise end the
    // process.
    app.ExportCsv();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Unable to write file.");
    EXPECT_EQ(boxes.requests()[0].caption, "Error");
    // The earlier bytes must survive whole, so the target may be replaced only once the new file
    // is complete.
    EXPECT_EQ(bytesOf(target), "earlier export");
    EXPECT_TRUE(onlyEntry(folder, "Shown.CSV")) << "no partial file beside it";
    EXPECT_TRUE(opened.empty());

    // Without the limit the same export goes through.
    app.ExportCsv();
    // Still the one box from the failed attempt.
    EXPECT_EQ(boxes.requests().size(), 1u);
    // Shows that the export is larger than the limit, and so that the first attempt failed partway
    // through writing.
    EXPECT_GT(fs::file_size(target), 16u * 1024u);
    EXPECT_EQ(opened, std::vector<std::string> {target.string()});
}

} // namespace
