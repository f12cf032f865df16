// The data window's CSV export: the shown test's lines read from the library through the
// display slotChannels, handed to the processing library's writer, and written into a new file
// that takes its name only once it is whole.

#include "viewer/table/tab_win.h"

#include "viewer/core/display_groups.h"
#include "viewer/core/view_rules.h"
#include "viewer/document/test_document.h"
#include "viewer/document/wait_cursor.h"

#include "datamodel/mx610.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "processing/csv_writer.h"
#include "qklib/config.h"

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr std::int32_t DataLine = 0;
constexpr std::int32_t CommentLine = -1;
// The live feed keeps moving the library's frames until it has settled after the pause.
constexpr std::chrono::milliseconds PauseSettling {200};
// Lines are gathered into writes of about this size.
constexpr std::size_t WriteChunk = 1 << 20;

void showError(const char *text)
{
    platform::messageBox(text, "Error", platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

} // namespace

bool TAB_WIN::WriteCsvFile(const std::function<bool(std::string_view bytes)> &sink)
{
    const MX610 &library = document_.Library();
    const DisplayTable &display = document_.Display();
    std::vector<std::uint16_t> slotChannels;
    std::vector<csv::Column> columns;
    for (int group = 0; group < DisplayGroupCount; ++group) {
        for (int s = 0; s < SlotsPerGroup; ++s) {
            const std::uint16_t channel = display.slot(group, s);
            slotChannels.push_back(channel);
            columns.push_back(
                    {view::LibraryText(library.GetChannelName(channel, qklib::LoadedSource)),
                     view::LibraryText(library.GetChannelUnits(channel, qklib::LoadedSource)),
                     library.GetChannelFormat(channel, qklib::LoadedSource) & 0xFF});
        }
    }
    csv::CsvWriter writer(std::move(columns), sink);
    if (!writer.WriteHeadings())
        return false;
    std::vector<double> values(slotChannels.size());
    const std::int32_t lines = document_.LineCount();
    for (std::int32_t line = 1; line <= lines; ++line) {
        const std::int32_t kind = library.LoadStoredDataFrame(line, 0);
        bool written = false;
        if (kind == DataLine) {
            for (std::size_t c = 0; c < slotChannels.size(); ++c)
                values[c] = library.GetChannelValue(qklib::LoadedSource, slotChannels[c]);
            written = writer.WriteDataLine(line, values);
        } else if (kind == CommentLine) {
            written = writer.WriteCommentLine(view::LibraryText(library.GetCommentLine()));
        } else {
            written = writer.WriteBareLine(line);
        }
        if (!written)
            return false;
    }
    return writer.Finish();
}

bool TAB_WIN::ExportCsvFile(const std::string &path)
{
    std::optional<platform::ReplacementFile> file
            = platform::ReplacementFile::create(platform::nativePath(path));
    if (!file) {
        showError("Unable to open file.");
        return false;
    }
    const MX610 &library = document_.Library();
    bool written = false;
    {
        WaitCursor cursor;
        // The export moves the loaded test's current frame line by line.
        library.PauseCurrentData();
        std::this_thread::sleep_for(PauseSettling);
        std::string pending;
        pending.reserve(WriteChunk + 4096);
        const auto flush = [&] {
            const bool ok = file->write(pending);
            pending.clear();
            return ok;
        };
        written = WriteCsvFile([&](std::string_view bytes) {
            pending.append(bytes);
            return pending.size() < WriteChunk || flush();
        });
        written = written && flush() && file->commit();
        library.ResumeCurrentData();
    }
    if (!written) {
        file->discard();
        showError("Unable to write file.");
        return false;
    }
    return true;
}
