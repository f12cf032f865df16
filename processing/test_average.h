#pragma once

#include "processing/average_range.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The averaging of 2 to 10 saved tests into one new QKD file: every chosen file's bytes are
// checked (each offset, count and size against the file's length), the files must agree with
// the first one, and the output's data lines are the means of the files' lines aligned on the
// reference channel. Both line families are averaged: format 50 and later (big-endian words,
// period counts and IEEE floats) and the older formats (controller floats and frequency range
// codes). Nothing here shows a box: every failure is a code whose text the caller shows.
namespace average {

enum BuildCode : int {
    NoError = 0,
    ReadError = 1,
    NotQkd = 2,
    WrongVersion = 3,
    OpenError = 4,
    FormatMismatch = 5,
    LineSizeMismatch = 6, // also a line size the layout cannot hold
    ConfigMismatch = 7,
    NoMemory = 8,
    NoLock = 9,
    CommentInRange = 10,
    NoCommonLines = 11,
};
// The text of a code, as the "AVERAGE ERROR" box shows it; empty for unknown codes.
std::string_view ErrorText(int code);

inline constexpr std::size_t CommentsBlockSize = 5280;
inline constexpr std::size_t ChannelOrderBlockSize = 3090;
// The longest line the library reads (its frame's size).
inline constexpr std::size_t MaxLineSize = 678;

// What one file's bytes say about its sections, every value checked against the file's length.
struct SourceLayout
{
    bool hasChannelOrder = false; // "1.10"; "1.00" files carry none
    std::uint32_t configOffset = 0;
    std::uint32_t commentsOffset = 0;
    std::uint32_t dataOffset = 0;
    std::uint16_t formatVersion = 0; // without the top bit
    std::uint32_t headerSize = 0;
    std::uint16_t lineSize = 0; // 174 for 0
    std::uint16_t lineCount = 0;
    std::string configName; // at most 9 bytes, to the first zero

    std::size_t LineOffset(std::size_t index) const
    {
        return std::size_t(dataOffset) + headerSize + index * lineSize;
    }
};

// The line bytes the averaged fields of a format reach up to.
std::size_t RequiredLineSize(std::uint16_t formatVersion);

// NoError and the layout; NotQkd (head or magic), WrongVersion (a version text other than
// "1.10" and "1.00"), LineSizeMismatch (a line size above 678 or below RequiredLineSize), or
// ReadError (an offset outside the file, or data offset + header + lines + channel order not
// equal to the file's size).
int ReadSourceLayout(std::string_view bytes, SourceLayout &layout);

// The code of a QKValidateFile answer for a QKD file: 0 or more valid.
int ValidationCode(std::int32_t answer);

struct SourceFile
{
    std::string name; // without folder and extension, for the comments' list
    std::string_view bytes; // the whole file
    std::int32_t validation = 0; // QKValidateFile(type 7) of the file
};

struct BuildResult
{
    int code = NoError;
    std::string image; // the averaged file when code is NoError
    std::size_t lines = 0;
};

// Called every ten output lines so that a long run keeps the windows painted.
using KeepResponsive = std::function<void()>;

// The averaged file of the files (2 to 10, file 1 first) on the range of params and the start
// lines: the output line count is (maximum - minimum) / interval + 1, cut to what every file
// holds from its start line. Lines of the files inside that span must all be data lines.
// Every non-averaged field of output line j comes from file 1's line start[0] + j, the line
// whose values are averaged. A "1.00" file 1 gives a "1.10" output whose channel order is
// `activeChannelOrder` (the active test group's, what readers show for such a file; it must
// hold 3090 bytes, else the file is refused as WrongVersion).
BuildResult BuildAverageImage(std::span<const SourceFile> files, const AverageParams &params,
                              const StartLines &start, std::string_view activeChannelOrder,
                              const KeepResponsive &keepResponsive = {});

// Writes the image as a new file renamed over the path only when whole: 0 written, 2 the write
// failed (any existing file at the path is left as it was).
int WriteAverageFile(std::string_view image, const std::filesystem::path &path);

} // namespace average
