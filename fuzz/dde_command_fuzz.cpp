// The DDE execute texts of the viewer's service (viewer/core/dde_command.h): any bytes a client
// sends. A text that parses must be "[" + a command name + "(" + its argument + ")]" with the
// argument ending at the text's last ")", within the cut the buffer asks for.
// Input: the execute data as a client sends them; the first byte also picks the buffer size.

#include "viewer/core/dde_command.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view Names[]
        = {"OPEN(", "PRINT(", "PRINTEXEC(", "INSTALL(", "INSTALLEXEC(", "OVERLAY("};

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void check(std::string_view text, std::size_t size)
{
    int index = 7;
    std::string argument = "x";
    const bool ok = ddecmd::ParseDdeCommand(text, index, argument, size);
    if (!ok) {
        if (index != -1 || !argument.empty())
            std::abort();
        return;
    }
    if (!ddecmd::IsValidDdeCommand(index))
        std::abort();
    const std::string_view name = Names[index];
    if (text.size() < 1 + name.size() || text[0] != '[')
        std::abort();
    if (upper(text.substr(1, name.size())) != name)
        std::abort();
    const std::size_t start = 1 + name.size();
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos || close < start || close + 1 >= text.size()
        || text[close + 1] != ']')
        std::abort();
    const std::string_view whole = text.substr(start, close - start);
    const std::size_t room = size >= 2 ? size - 2 : 0;
    if (argument != whole.substr(0, room))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::string text = ddecmd::ExecuteText(bytes);
    if (text.size() > ddecmd::ExecuteDataSize || text.find('\0') != std::string::npos)
        std::abort();
    check(text, ddecmd::ExecuteDataSize);
    // The raw bytes too, zero bytes and all, with a buffer size from the first byte.
    check(bytes, size == 0 ? 0 : data[0]);
    return 0;
}
