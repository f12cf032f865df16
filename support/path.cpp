/*
 * Splits a path into drive, folder, name and extension by looking at the text alone, and derives
 * the other answers from that split. SplitPath cuts pieces off a shrinking view, and together they
 * hold each character exactly once, so JoinPath gives back the original text.
 */
#include "support/path.h"

namespace {

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool isAsciiLetter(char c)
{
    // Plain ranges keep the answer independent of the locale and accept a negative char, which
    // std::isalpha does not allow.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

PathParts SplitPath(std::string_view path)
{
    PathParts parts;
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    const std::size_t lastSeparator = path.find_last_of("\\/");
    if (lastSeparator != std::string_view::npos) {
        parts.dir = std::string(path.substr(0, lastSeparator + 1));
        path.remove_prefix(lastSeparator + 1);
    }
    // The folder must be cut off first, or a dot in it would count: "a.b\c" has no extension. Only
    // the last dot matters: "x.tar.gz" gives ".gz", and ".profile" gives an empty name.
    const std::size_t lastDot = path.rfind('.');
    if (lastDot != std::string_view::npos) {
        parts.ext = std::string(path.substr(lastDot));
        path = path.substr(0, lastDot);
    }
    parts.name = std::string(path);
    return parts;
}

std::string JoinPath(const PathParts &parts)
{
    return parts.drive + parts.dir + parts.name + parts.ext;
}

std::string PathDrive(std::string_view path, bool withColon)
{
    std::string drive = SplitPath(path).drive;
    // pop_back on an empty string is undefined, hence the test.
    if (!withColon && !drive.empty())
        drive.pop_back();
    return drive;
}

std::string PathDriveDir(std::string_view path, bool withSeparator)
{
    const PathParts parts = SplitPath(path);
    std::string dir = parts.dir;
    // A folder of one separator is the root; dropping it would turn "/" into "" (the current
    // folder) and "C:\" into "C:" (the drive's current folder).
    if (!withSeparator && dir.size() > 1 && isSeparator(dir.back()))
        dir.pop_back();
    return parts.drive + dir;
}

std::string PathName(std::string_view path)
{
    return SplitPath(path).name;
}

std::string PathExtension(std::string_view path, bool withDot)
{
    std::string ext = SplitPath(path).ext;
    if (!withDot && !ext.empty())
        ext.erase(0, 1);
    return ext;
}

std::string PathNameExt(std::string_view path)
{
    PathParts parts = SplitPath(path);
    return parts.name + parts.ext;
}
