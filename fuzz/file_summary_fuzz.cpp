// The printer's file summary (printer/file_info.h): the test data summary read from memory, and
// the whole QKFileInfo::Read of the input as a file of each kind that reads contents (QKD, QKP,
// CFD, TXT). A QKD or QKP file must give the same summary from the file as from memory, and no
// text may outgrow its field.

#include "fuzz/fuzz_support.h"

#include "printer/file_info.h"

#include <cstdint>
#include <string>

namespace {

void checkFields(const FileSummary &summary)
{
    if (summary.kind < 0 || summary.kind > 22 || summary.date.size() >= FileSummary::DateSize
        || summary.path.size() >= FileSummary::PathSize
        || summary.title.size() >= FileSummary::TitleSize
        || summary.description.size() > FileSummary::DescriptionSize)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes = qkfuzz::bytesOf(data, size);

    MemorySummaryBytes memory(bytes);
    FileSummary fromMemory;
    const bool readFromMemory = QKFileInfo::ReadTestDataSummary(memory, fromMemory);
    checkFields(fromMemory);

    QKFileInfo info;
    for (const char *name : {"Fuzz.QKD", "Fuzz.qkp", "Fuzz.CFD", "Fuzz.TXT"}) {
        const std::string path = qkfuzz::Session::get().writeFile(name, bytes);
        FileSummary fromFile;
        const bool read = info.Read(path, fromFile);
        checkFields(fromFile);
        if (fromFile.size != size)
            std::abort();
        const std::int32_t kind = info.TypeFromExtension(path);
        if (kind == 0 || kind == 12) {
            if (read != readFromMemory)
                std::abort();
            if (read
                && (fromFile.kind != 0 || fromFile.description != fromMemory.description
                    || fromFile.lines != fromMemory.lines || fromFile.title != fromMemory.title))
                std::abort();
        } else if (!read) {
            std::abort();
        }
    }
    return 0;
}
