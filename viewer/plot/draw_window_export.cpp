// The plot window's data export: the plotted values as text through the chart, followed by the
// test description of every shown file, written to the path the user chose and then opened.
#include "viewer/plot/draw_window.h"

#include "datamodel/mx610.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "support/file_helpers.h"
#include "support/path.h"
#include "support/shell.h"

#include <array>
#include <filesystem>
#include <string>

namespace {

constexpr const char *ExportTitle = "Save As...";

} // namespace

void TDrawWindow::ExportData()
{
    if (!chart_ || !overlays_)
        return;
    const std::string folder = dialogFolder_ ? dialogFolder_() : std::string();
    const std::string base = plotbuild::ExportBaseName(overlays_->Slots());
    int number = 1;
    std::string proposal;
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/')
        pattern += '\\';
    if (NextNumberedFileName(pattern + base + ".txt", number))
        proposal = base + std::to_string(number);
    else
        // Many long names make no path; the export still proposes a short one.
        proposal = "Export - #" + std::to_string(number);

    OpenFileData data;
    data.filter = "Text file (*.txt)|*.txt|";
    data.defaultExtension = "txt";
    data.initialFolder = folder;
    data.fileName = proposal;
    const bool chosen = saveRunner_ ? saveRunner_(this, data, ExportTitle)
                                    : RunSaveFileDialog(this, data, ExportTitle);
    if (!chosen || data.fileName.empty())
        return;
    const std::filesystem::path path = platform::nativePath(data.fileName);
    // The chart writes its text whole or not at all; only then are the descriptions added.
    if (!chart_->PElaunchtextexport(1, path))
        return;
    const auto written = platform::readWholeFile(path, std::size_t(64) << 20);
    if (!written) {
        platform::messageBox("Unable to write file.", "Export Data", platform::MB_OK);
        return;
    }
    std::string text = *written;
    for (const overlay::FileSlot &slot : overlays_->Slots()) {
        if (slot.path.empty() || !slot.shown)
            continue;
        text += "\n\n" + PathName(slot.path) + "\n";
        std::array<char, plotbuild::CommentsBlockSize> block {};
        if (library_ && library_->ReadComments(slot.path.c_str(), block.data()) == 0)
            text += plotbuild::CommentsText(block);
    }
    if (!platform::replaceFile(path, text)) {
        // Half an export is no export.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        platform::messageBox("Unable to write file.", "Export Data", platform::MB_OK);
        return;
    }
    ShellOpen(path.string());
}
