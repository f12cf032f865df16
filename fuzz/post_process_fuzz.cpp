// The smoothing post-process on arbitrary bytes taken as a whole QKD file image: the header
// reader and the job's processing, which must answer a code for any image and never read or
// write outside it. The channel facts are fixed, so no library is loaded: the first input byte
// picks the smoothing amount (including amounts outside 0..100), every entry is selected.

#include "processing/post_process_job.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

const postprocess::PostProcessTable &tableFor(std::uint8_t amount)
{
    static postprocess::PostProcessTable table = [] {
        postprocess::PostProcessTable t;
        for (std::size_t i = 0; i < postprocess::UsedEntries; ++i) {
            t.entries[i].valid = t.entries[i].selected = 1;
            t.entries[i].number = static_cast<std::uint8_t>(postprocess::EntryChannel(i));
        }
        t.SetCommentText("Smoothed by the fuzz target");
        for (std::size_t i = 0; i < postprocess::SpecValueCount; ++i)
            t.SetSpecValue(i, 0.5f * float(i));
        return t;
    }();
    // 0..104: a few amounts above the limit are refused.
    table.smoothingAmount = static_cast<std::int16_t>(amount % 105);
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view image(reinterpret_cast<const char *>(data) + 1, size - 1);
    postprocess::DataHeaderInfo info;
    const int header = postprocess::ReadDataHeaderInfo(image, info);
    if (header < 0 || header > 2)
        std::abort();
    if (header == 0
        && (info.fileLength != image.size() || info.lineSize > 394 || info.configName.size() > 9))
        std::abort();

    const postprocess::PostProcessJob job("fuzz.qkd", tableFor(data[0]), {});
    const postprocess::RunResult result = job.ProcessImage(image);
    if (result.code == 0 && (!result.image || result.image->size() != image.size()))
        std::abort();
    if (result.code != 0 && result.image)
        std::abort();
    if (header != 0 && result.code == 0)
        std::abort();
    return 0;
}
