#include "viewer/core/view_rules.h"

#include "viewer/core/status_texts.h"

#include "qklib/live_data.h"
#include "support/byte_order.h"
#include "support/path.h"

#include <algorithm>
#include <cstring>

namespace view {

std::string ViewCaption(std::string_view path)
{
    std::string caption(AppTitle);
    if (path.empty())
        return caption + " - " + std::string(MemoryDataLabel);
    return caption + " - " + PathName(path) + "  (" + std::string(path) + ")";
}

std::string CutRemotePath(std::string_view text)
{
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    return std::string(text.substr(0, std::min(text.size(), MaxPathLength)));
}

std::string JoinSuitePath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + std::string(name);
}

std::string LinesTotalWithRecordedText(std::int32_t lines, std::int32_t recorded)
{
    return LineCountText(lines) + " (" + std::to_string(std::max(recorded, 0)) + " recorded)";
}

std::string ScreenMenuText(std::string_view pageName, int page)
{
    const char key = page >= 0 && page < 9 ? static_cast<char>('1' + page) : '0';
    return std::string(pageName) + '\t' + key;
}

std::optional<std::uint16_t> FrameRecordedLines(std::string_view frame)
{
    if (frame.size() < qklib::FrameLineCountOffset + 2)
        return std::nullopt;
    return qkbytes::readLE16(frame, qklib::FrameLineCountOffset);
}

std::string RecordedFileFailureText(RecordedFileStage stage, std::string_view path,
                                    std::int32_t code)
{
    switch (stage) {
    case RecordedFileStage::NoTempFolder:
        return "The recorded data cannot be saved: the Temp folder of the suite is not set.";
    case RecordedFileStage::WriteRaw:
        return "Unable to write the recorded data to \"" + std::string(path) + "\" (error "
                + std::to_string(code) + ").";
    case RecordedFileStage::Build:
        break;
    }
    return "Unable to build the test data file \"" + std::string(path)
            + "\" from the recorded data (error " + std::to_string(code) + ").";
}

std::string LibraryText(const char *text)
{
    return text != nullptr ? std::string(text, strnlen(text, LibraryTextLimit)) : std::string();
}

} // namespace view
