// The QKD file model (processing/qkd_handler.h) from bytes: any input is either refused with one
// of the model's exceptions or read; a read file gives every channel's value on its first and
// last lines, and its saved image reads back to the same lines, comments and sections, and saves
// to the same bytes again.

#include "processing/qkd_handler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

volatile float sink;

void readValues(QKD_HANDLER::QKDFile &file, std::size_t number)
{
    const QKD_HANDLER::QKDLine &line = file.Lines()[number];
    for (std::size_t ch = 0; ch <= QKD_HANDLER::CHANNEL_RANGE; ++ch)
        sink = file.Channels()[ch].GetValue(line);
    // A frequency value written back must stay a count (no undefined conversion).
    QKD_HANDLER::QKDLine copy = line;
    for (std::size_t ch = QKD_HANDLER::FIRST_FREQ; ch <= QKD_HANDLER::LAST_FREQ; ++ch)
        file.Channels()[ch].SetValue(file.Channels()[ch].GetValue(copy) * 1.5f, copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        QKD_HANDLER::QKDFile file(bytes, "");
        const std::size_t count = file.Lines().Count();
        if (file.LineSize() > QKD_HANDLER::LineRecordSize || file.FormatVersion() < 50)
            std::abort();
        if (count > 0) {
            readValues(file, 1);
            readValues(file, count);
        }
        const std::string saved = file.ToBytes();
        if (saved.size() != size)
            std::abort(); // only the line numbers and offsets may change, never the size
        QKD_HANDLER::QKDFile again(saved, "");
        if (again.Lines().Count() != count || again.GetComments() != file.GetComments()
            || again.Configuration() != file.Configuration())
            std::abort();
        for (std::size_t n = 1; n <= count; ++n)
            if (!(again.Lines()[n] == file.Lines()[n]))
                std::abort();
        if (again.ToBytes() != saved)
            std::abort();
    } catch (const QKD_HANDLER::FileNotSupported &) {
    } catch (const QKD_HANDLER::FileReadError &) {
    }
    return 0;
}
