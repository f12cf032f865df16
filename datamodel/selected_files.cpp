#include "datamodel/selected_files.h"

#include "support/path.h"

namespace {

// The string that starts at pos: up to its zero byte or the end of the list.
std::string_view entryAt(std::string_view list, std::size_t pos)
{
    const std::string_view rest = list.substr(pos);
    return rest.substr(0, rest.find('\0'));
}

} // namespace

int CountSelectedFiles(std::string_view list)
{
    int count = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] != '\0')
            continue;
        // A zero byte followed by another (or by the end of the list) closes the list.
        if (i + 1 >= list.size() || list[i + 1] == '\0')
            break;
        ++count;
    }
    return count == 0 ? 1 : count;
}

std::optional<std::string> SelectedFileName(std::string_view list, int index, int count)
{
    if (index < 1 || index > count)
        return std::nullopt;
    if (count < 2)
        return PathNameExt(entryAt(list, 0));
    std::size_t pos = 0;
    for (int step = 0; step < index; ++step) {
        const std::size_t zero = list.find('\0', pos);
        if (zero == std::string_view::npos || zero + 1 >= list.size() || list[zero + 1] == '\0')
            return std::nullopt; // the list ends before the index-th name
        pos = zero + 1;
    }
    return std::string(entryAt(list, pos));
}

std::string PathFolder(std::string_view text, bool singlePath)
{
    const std::size_t last = text.find_last_of("\\/");
    if (singlePath) {
        if (last == std::string_view::npos)
            return {};
        return std::string(text.substr(0, last + 1));
    }
    std::string folder(text);
    if (last != std::string_view::npos && last + 1 == text.size())
        return folder;
    folder.push_back(last == std::string_view::npos ? '\\' : text[last]);
    return folder;
}
