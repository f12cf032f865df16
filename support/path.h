#pragma once

#include <string>
#include <string_view>

// Path helpers over the suite's stored paths, which may use `\` or `/` as separator. Nothing here
// touches the file system; separators are kept as they were given.

// The four parts of a path: drive ("C:" only when the path starts with a letter and a colon),
// dir (up to and including the last separator), name, and ext (from the last dot of the last
// component, dot included; empty when that component has no dot).
struct PathParts
{
    std::string drive;
    std::string dir;
    std::string name;
    std::string ext;
};

PathParts SplitPath(std::string_view path);

// drive + dir + name + ext.
std::string JoinPath(const PathParts &parts);

// The drive letter with its colon ("C:") or the letter alone ("C"); empty when there is none.
std::string PathDrive(std::string_view path, bool withColon);

// Drive and folder. With withSeparator the text ends in the folder's separator as it stands.
// Without it that trailing separator is dropped, except a root's only separator ("/x" gives "/",
// "C:\x" gives "C:\"); a path without a folder gives just its drive ("C:x" gives "C:"), and an
// empty result stays empty.
std::string PathDriveDir(std::string_view path, bool withSeparator);

// The file name without its extension.
std::string PathName(std::string_view path);

// The extension with its dot (".QKD") or without it ("QKD"); empty when the path has none.
std::string PathExtension(std::string_view path, bool withDot);

// The file name with its extension.
std::string PathNameExt(std::string_view path);
