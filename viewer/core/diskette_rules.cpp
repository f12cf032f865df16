/*
 * Holds the diskette wizard's decisions as functions that take values and give back values or
 * texts; ListImageFolder is the one that touches the disk. Free space passes through FreeBytes
 * into signed arithmetic, which the verdict and the room for files build on. The settings
 * functions share one path: splitLines cuts the text into views, find locates the section and key,
 * and the caller reads the value or puts together a new text. No state is kept between calls.
 */
#include "viewer/core/diskette_rules.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <system_error>

namespace diskette {

namespace {

// The pattern must hold exactly one PRId64 conversion, as value is the sole argument passed for
// it.
std::string format(const char *pattern, std::int64_t value)
{
    // The texts hold one number of at most 20 digits and a sign.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    // The CR is dropped at the end alone, where a line with a doubled CR before its LF still has
    // one after splitLines.
    while (!text.empty() && (isSpace(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal is given no end for b and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x))
                       == std::tolower(static_cast<unsigned char>(y));
           });
}

// A line of a settings file with its line end, and what it is.
struct Line
{
    std::string_view whole; // with its LF, when it has one
    std::string_view content; // without CR LF
};

// Joining the whole parts in order gives the text back unchanged, which lets the writer keep
// foreign lines as they are. "a\r\nb" gives two lines, the second without a line end; an LF at the
// very end opens no further empty line. The views point into text, so it must outlive the result.
std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        std::string_view whole = text.substr(start, end - start);
        std::string_view content = whole;
        if (!content.empty() && content.back() == '\n')
            content.remove_suffix(1);
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        lines.push_back({whole, content});
        start = end;
    }
    return lines;
}

// The section a line opens, or nothing.
std::optional<std::string_view> sectionName(std::string_view content)
{
    const std::string_view text = trim(content);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    // A header without its "]" still counts and its name runs to the end of the line. Whatever
    // follows a "]" is ignored, so "[ a ] x" opens section "a".
    const std::size_t close = text.find(']');
    const std::string_view name
            = close == std::string_view::npos ? text.substr(1) : text.substr(1, close - 1);
    return trim(name);
}

// The key of a key line, or nothing.
std::optional<std::string_view> keyName(std::string_view content)
{
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    // The first "=" ends the key, so a value may contain more of them.
    return trim(content.substr(0, equals));
}

struct Found
{
    std::optional<std::size_t> section; // the line of the section's header
    std::optional<std::size_t> key; // the key's line
    std::size_t lastFilled = 0; // the section's last line that is not empty
};

// Walks the lines once: first up to the wanted header, then through that section until the key or
// the next header. When the key is missing, lastFilled tells the writer where to add it.
Found find(const std::vector<Line> &lines, std::string_view section, std::string_view key)
{
    Found found;
    const std::string_view wantedSection = trim(section);
    const std::string_view wantedKey = trim(key);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::string_view> name = sectionName(lines[i].content);
        if (!found.section) {
            if (name && sameName(*name, wantedSection)) {
                found.section = i;
                // Starting at the header makes the first key of an empty section land directly
                // below it.
                found.lastFilled = i;
            }
            continue;
        }
        // The next header ends the search, even if it repeats the same name, so the first matching
        // section is the one that counts.
        if (name)
            break;
        if (!trim(lines[i].content).empty())
            found.lastFilled = i;
        const std::optional<std::string_view> lineKey = keyName(lines[i].content);
        if (lineKey && sameName(*lineKey, wantedKey)) {
            found.key = i;
            break;
        }
    }
    return found;
}

} // namespace

std::string ImageFolder(std::string_view programsFolder, int disketteNumber)
{
    if (programsFolder.empty())
        return {};
    // The separator itself stays with the parent: "C:\View\Bin" and 2 give "C:\View\QKData\Disk2",
    // while a bare "Bin" gives "QKData\Disk2".
    const std::size_t last = programsFolder.find_last_of("\\/");
    const char separator = last == std::string_view::npos ? '\\' : programsFolder[last];
    const std::string_view parent = last == std::string_view::npos
            ? std::string_view()
            : programsFolder.substr(0, last + 1);
    return std::string(parent) + "QKData" + separator + "Disk" + std::to_string(disketteNumber);
}

std::int64_t FreeBytes(std::uint64_t freeBytes)
{
    // Without the clamp a count above the signed maximum would turn negative and be judged too
    // small.
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(freeBytes, most));
}

FreeSpaceVerdict JudgeFreeSpace(std::optional<std::uint64_t> freeBytes)
{
    // No answer from the query is a diskette error, unlike an answer of 0 bytes, which is too
    // small. Exactly MinimumFreeBytes is enough.
    if (!freeBytes)
        return FreeSpaceVerdict::DisketteError;
    return FreeBytes(*freeBytes) < MinimumFreeBytes ? FreeSpaceVerdict::TooSmall
                                                    : FreeSpaceVerdict::Enough;
}

std::int64_t RoomForFiles(std::int64_t freeBytes, std::int64_t imageBytes)
{
    return freeBytes - imageBytes - ReserveBytes;
}

std::int64_t ApproximateRoom(std::int64_t freeBytes, std::int64_t imageBytes)
{
    // Integer division drops the remainder: 1457664 free and 300000 of images leave 1097664, shown
    // as 1097000. A room of -1500 becomes -1000.
    return RoomForFiles(freeBytes, imageBytes) / 1000 * 1000;
}

ScreenTexts Screen(int step)
{
    switch (step) {
    case 1:
        return {"This procedure will create Test Data Diskettes that can be used by your "
                "customers for viewing their Test Data Files.\n\nThese diskettes will contain "
                "the test data files and the software necessary to view and plot them.\n\nIf "
                "there is not enough space available on the second diskette for all desired "
                "test data files, you can manually copy additional data files to separate "
                "diskettes for distribution to your customer.",
                "This procedure requires 2 blank diskettes.",
                {},
                {},
                "Next >"};
    case 2:
        return {"Insert a blank formatted diskette into either drive A or B.\n\nIndicate the "
                "disk drive that contains the blank formatted diskette.",
                {},
                "Drive A",
                "Drive B",
                "Next >"};
    case 3:
    case 6:
        return {"Ready to copy files.\nThis copy procedure can take up to a few minutes.\n\n"
                "Select 'Next' to proceed.",
                {},
                {},
                {},
                "Next >"};
    case 4:
        return {"Test Data Diskette 1 has been created successfully.  Please remove the "
                "diskette and label it as Disk 1.\n\nInsert another blank formatted diskette "
                "into the disk drive.",
                "Select 'Next' to proceed.",
                {},
                {},
                "Next >"};
    case 5:
        // The small text stays empty here because it depends on the free space; RoomNote makes it.
        return {"Do you wish to add Test Data Files at this time?",
                {},
                "Yes, add Test Data Files",
                "No, do not add Test Data Files",
                "Next >"};
    case 7:
        return {"The Test Data Diskettes have been created successfully.\n\nSelect 'Finish' "
                "to exit.",
                "Be sure to label diskette as Disk 2.\nTo use, insert Disk 1 in target "
                "computer and run \"setup.exe\".",
                {},
                {},
                "Finish"};
    // A step outside 1 to 7 gives five empty texts.
    default:
        return {};
    }
}

std::string RoomNote(std::int64_t approximateRoom, bool reachedWithBack)
{
    return format(reachedWithBack
                          ? "Note that appox. %" PRId64 " bytes are available in the diskette."
                          : "Note that approx. %" PRId64 " bytes are available on the diskette.",
                  approximateRoom);
}

std::string TooSmallText(std::int64_t freeBytes)
{
    return format("Only %" PRId64
                  " bytes are available on this diskette.\nPlease use a blank diskette.",
                  freeBytes);
}

std::string FilesTooLargeText(std::int64_t chosenBytes)
{
    return format("The files selected total %" PRId64
                  " bytes.\nThere is not enough space available on the diskette for these "
                  "Test Data Files.\n\nPlease select fewer files and/or manually copy some or "
                  "all of the test files to another diskette.",
                  chosenBytes);
}

std::string GaugeTitle(int disketteNumber)
{
    return "Creating Test Data Diskette " + std::to_string(static_cast<unsigned>(disketteNumber));
}

std::string FolderListingFailedText(std::string_view folder)
{
    return "The folder\n" + std::string(folder) + "\ncould not be read. Nothing was copied.";
}

std::string CopyFailedText(std::string_view file)
{
    return "The file\n" + std::string(file) + "\ncould not be copied to the diskette.";
}

std::string SettingsFailedText(std::string_view file)
{
    return "The report headings could not be written to\n" + std::string(file);
}

double ProgressStep(std::int64_t totalFiles)
{
    return totalFiles > 0 ? 100.0 / static_cast<double>(totalFiles) : 0.0;
}

int ImageFileProgress(std::int64_t index, double step)
{
    // With 40 files the step is 2.5, so indexes 0 to 3 would give 0, 2, 5 and 7 and show 8
    // instead; index 4 shows 10.
    return std::max(8, static_cast<int>(static_cast<double>(index) * step));
}

int ChosenFileProgress(std::int64_t imageFiles, std::int64_t k, double step)
{
    // k counts from 1, so imageFiles + k - 1 files are done before this one. With 30 image files
    // and 10 chosen ones, the first shows 75 and the last 97; 100 is not reached before the final
    // file is copied.
    return static_cast<int>(static_cast<double>(imageFiles + k - 1) * step);
}

std::optional<std::vector<ImageEntry>> ListImageFolder(const std::filesystem::path &folder)
{
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return std::nullopt;
    std::vector<ImageEntry> entries;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return std::nullopt;
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        // A separate error code, so a size that cannot be read counts as 0 and does not make the
        // whole listing fail.
        std::error_code sizeError;
        std::int64_t size = 0;
        if (it->is_regular_file(sizeError)) {
            const std::uintmax_t bytes = it->file_size(sizeError);
            if (!sizeError)
                size = FreeBytes(bytes);
        }
        entries.push_back({name, size});
    }
    // A failed increment turns the iterator into the end iterator and leaves the loop normally.
    // This test keeps a listing that broke off from passing as a complete, shorter one.
    if (error)
        return std::nullopt;
    // The order in which a directory is iterated is unspecified; sorting makes the copy order
    // repeatable. Names compare by character value, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const ImageEntry &a, const ImageEntry &b) { return a.name < b.name; });
    return entries;
}

std::int64_t TotalSize(const std::vector<ImageEntry> &entries)
{
    std::int64_t total = 0;
    for (const ImageEntry &entry : entries)
        total += entry.size;
    return total;
}

std::string ProfileValue(std::string_view value)
{
    std::string text(value);
    // Each character is replaced one for one, so a CR LF pair becomes two blanks and the length
    // stays the same.
    std::replace_if(
            text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

std::string WriteProfileString(std::string_view fileText, std::string_view section,
                               std::string_view key, std::string_view value)
{
    const std::vector<Line> lines = splitLines(fileText);
    const Found found = find(lines, section, key);
    // The key is trimmed but the value keeps its outer blanks; ReadProfileString drops them when
    // it reads the line back.
    const std::string keyLine = ProfileValue(trim(key)) + "=" + ProfileValue(value) + "\r\n";
    const auto ended
            = [](std::string_view whole) { return !whole.empty() && whole.back() == '\n'; };
    std::string text;
    // The 8 covers the brackets and up to two line ends beside the key line, which brings its own.
    text.reserve(fileText.size() + keyLine.size() + section.size() + 8);
    if (!found.section) {
        text.append(fileText);
        if (!text.empty() && text.back() != '\n')
            text.append("\r\n");
        text.append("[" + ProfileValue(trim(section)) + "]\r\n");
        text.append(keyLine);
        return text;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The old key line is left out and the new one stands in its place, with a CR LF even if
        // the old line had no end.
        if (found.key && i == *found.key) {
            text.append(keyLine);
            continue;
        }
        text.append(lines[i].whole);
        // Adding after the last filled line keeps the blank lines before the next section where
        // they are: y=2 written into "[a]", "x=1", "", "[b]" goes between x=1 and the empty line.
        if (!found.key && i == found.lastFilled) {
            if (!ended(lines[i].whole))
                text.append("\r\n");
            text.append(keyLine);
        }
    }
    return text;
}

std::optional<std::string> ReadProfileString(std::string_view fileText, std::string_view section,
                                             std::string_view key)
{
    const std::vector<Line> lines = splitLines(fileText);
    const Found found = find(lines, section, key);
    if (!found.key)
        return std::nullopt;
    const std::string_view content = lines[*found.key].content;
    // A found key line has an "=", so find cannot fail here. "k=a=b" reads as "a=b", and "k="
    // gives an empty string, which differs from the nothing of a missing key.
    return std::string(trim(content.substr(content.find('=') + 1)));
}

std::string SettingsText(std::string_view fileText, const std::array<std::string, 5> &headings)
{
    std::string text(fileText);
    // Each pass works on the result of the one before. On an empty file the first pass creates the
    // section and the later ones add their keys below the previous one, so the headings end up in
    // the order of HeadingKeys.
    for (std::size_t k = 0; k < HeadingKeys.size(); ++k)
        text = WriteProfileString(text, SettingsSection, HeadingKeys[k], headings[k]);
    return text;
}

} // namespace diskette
