#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Smoothing of selected channels of a saved QKD test data file: a centred moving average whose
// ends are extended by point reflection, read from and written back into each channel's own
// encoding in the lines, plus the file's comment text and its 23 specification values. The job
// works on the file's bytes; the interface library is asked only for channel facts, for the
// comment block and for the loaded test, through LibraryFacts, so nothing here links the
// library. Nothing here shows a box: every failure is a code whose text the caller shows.
namespace postprocess {

inline constexpr std::size_t CommentTextSize = 5280;
inline constexpr std::size_t OutputPathSize = 260;
inline constexpr std::size_t EntrySlots = 98;
inline constexpr std::size_t UsedEntries = 87;
inline constexpr std::size_t MeasuredEntries = 76; // entries 0..75: channels 1..76
inline constexpr std::uint16_t FirstMemoryChannel = 220; // entries 76..86: channels 220..230
inline constexpr std::size_t SpecRecordSize = 120;
inline constexpr std::size_t SpecHeadSize = 28;
inline constexpr std::size_t SpecValueCount = 23;
inline constexpr std::uint16_t FirstSpecChannel = 77;
inline constexpr std::int16_t MaxSmoothing = 100;
// The longest data line the job takes; longer lines are refused as unreadable.
inline constexpr std::size_t MaxLineSize = 394;

// Answers of Run, ReadDataHeaderInfo and FillChannelTable; ErrorText gives their texts.
enum Code : int {
    NoError = 0,
    ReadError = 1,
    NotQkd = 2,
    WrongVersion = 3,
    OpenError = 4,
    DdfVersionMismatch = 5,
    DdfSizeMismatch = 6,
    ConfigMismatch = 7,
    NoMemory = 8,
    NoLock = 9,
    SmoothingOutOfRange = 10,
    NotLoadedTest = 11,
};
std::string_view ErrorText(int code);

// The facts the job asks of the interface library, as std::functions so that the job needs no
// library: the viewer fills them from its binding, the Lumaro run from its own, tests by hand.
// Data source 1 is the library's loaded test.
struct LibraryFacts
{
    // QKLoadStoredData(path, 0): 0 when the file is now the loaded test.
    std::function<std::int32_t(const std::string &path)> loadStoredData;
    // QKValidateFile for (fileType, path): 0 or more valid, negative codes otherwise.
    std::function<std::int32_t(std::int32_t fileType, const std::string &path)> validateFile;
    // QKIsChannelValid(channel, source): 1 a configured channel.
    std::function<std::int32_t(std::uint16_t channel, std::int32_t source)> isChannelValid;
    // QKGetChannelType(channel, source).
    std::function<std::uint8_t(std::uint16_t channel, std::int32_t source)> channelType;
    // QKGetChannelName(channel, source); a null answer counts as an empty name.
    std::function<const char *(std::uint16_t channel, std::int32_t source)> channelName;
    // QKGetChannelValue(source, channel).
    std::function<float(std::int32_t source, std::uint16_t channel)> channelValue;
    // QKReadComments(path, block of 5280 bytes): 0 read.
    std::function<std::int32_t(const std::string &path, char *block)> readComments;
    // The path of the file that is the loaded test (empty when none): the table's facts are
    // taken only when it is the file being processed.
    std::function<std::string()> loadedTestPath;
};

// One channel entry of the table (11 bytes in the sheet's block).
struct ChannelEntry
{
    std::uint8_t valid = 0; // the channel can be smoothed
    std::uint8_t selected = 0;
    std::uint8_t number = 0;
    std::uint8_t type = 0; // as QKGetChannelType answers it
    std::array<char, 7> name {}; // at most 6 characters and a terminator
};

// The job's work table, the block the viewer's sheet keeps and the job copies whole.
struct PostProcessTable
{
    std::array<char, CommentTextSize> commentText {}; // zero-terminated
    std::array<char, OutputPathSize> outputPath {}; // zero-terminated
    std::array<ChannelEntry, EntrySlots> entries {}; // the first 87 used
    // A specification file's record: a 28-byte head, then 23 PC-order floats for channels
    // 77 to 99.
    std::array<std::uint8_t, SpecRecordSize> specRecord {};
    std::int16_t smoothingAmount = 0; // the half-width N of the moving average
    std::uint16_t nameOrder = 0; // the sheet's own
    std::uint16_t selectAll = 0; // the sheet's own
    std::uint16_t layoutFlag = 0; // 1 for data format 50 and later

    float SpecValue(std::size_t index) const; // index 0..22
    void SetSpecValue(std::size_t index, float value);
    std::string_view CommentText() const;
    // Cut to 5279 characters and terminated.
    void SetCommentText(std::string_view text);
};

// The channel an entry stands for: 1..76, then 220..230.
std::uint16_t EntryChannel(std::size_t entry);

// What the image's head and data header say, every offset checked against the image.
struct DataHeaderInfo
{
    std::uint32_t dataOffset = 0; // D
    std::uint16_t headerSize = 0; // H
    std::uint16_t formatVersion = 0; // without the top bit
    std::uint16_t lineSize = 0; // S (174 for 0)
    std::uint16_t lineCount = 0;
    std::uint32_t configOffset = 0;
    std::uint16_t configNameOffset = 0;
    std::string configName; // at most 9 bytes, to the first zero
    std::uint32_t commentsOffset = 0;
    std::uint32_t fileLength = 0;
};

// 0 done; 1 an offset or size lies outside the image (or lines longer than 394 bytes);
// 2 not a QKD image.
int ReadDataHeaderInfo(std::string_view image, DataHeaderInfo &info);

// Whether a data line of the format is a comment line: its flag byte (184 from format 50,
// 174 before) is 1; a line too short to hold the flag is a data line.
bool IsCommentLine(std::string_view line, std::uint16_t formatVersion);

// The values that point reflection puts beyond the ends of a series for half-width n:
// before[d - 1] = 2 x(0) - x(d), after[d - 1] = 2 x(L) - x(L - d), d = 1..n.
struct MirroredEnds
{
    std::array<double, MaxSmoothing + 1> before {};
    std::array<double, MaxSmoothing + 1> after {};
};
// n is clamped to 0..min(100, size - 1).
void MirrorSeriesEnds(std::span<const double> x, int n, MirroredEnds &ends);

// y(k) = mean of x(k - n .. k + n) with the reflected values beyond the ends. n is clamped to
// size - 1 (a series of 0 or 1 values comes back unchanged); n must be 0..100.
void MovingAverage(std::span<const double> x, int n, std::span<double> y);

struct RunResult
{
    int code = NoError;
    std::optional<std::string> image; // the processed whole-file image when code is 0
};

class PostProcessJob
{
public:
    // Called with the entry index and 87 before each smoothed channel.
    using Progress = std::function<void(const int *entry, const int *count)>;

    // The viewer's job: the sheet's prepared table, copied.
    PostProcessJob(std::string path, const PostProcessTable &table, LibraryFacts facts,
                   Progress progress = {});
    // The Lumaro run's job: the file becomes the loaded test and the table is filled from it,
    // every channel but the speed channel selected; its own path is the output path.
    PostProcessJob(std::string path, std::uint8_t speedChannel, std::int16_t smoothing,
                   LibraryFacts facts, Progress progress = {});

    // Fills the comment text, the 87 channel entries, the 23 specification values and the
    // layout flag for the file, from the library's loaded test, which must be that file.
    // Excluded channel 0 selects nothing; otherwise every entry but the excluded one.
    // Answers 0, or the code of why the table could not be filled (NotLoadedTest, OpenError,
    // or ReadDataHeaderInfo's).
    static int FillChannelTable(PostProcessTable &table, const std::string &path,
                                std::uint8_t excluded, const LibraryFacts &facts);

    // Validates and reads the file and processes it; the file is not changed.
    RunResult Run() const;
    // Processes an image already in memory (the file's bytes); what Run does after reading.
    RunResult ProcessImage(std::string_view image) const;

    // Writes the first length bytes as the whole new file, renamed over the target only when
    // complete. 0 done; 1 length beyond the image; 2 the write failed (the target unchanged).
    static int WriteImage(std::string_view image, const std::filesystem::path &path,
                          std::size_t length);

    const PostProcessTable &Table() const { return table_; }
    const std::string &Path() const { return path_; }

private:
    // Reads the entry's series from the data lines (their offsets in the image) once, smooths
    // it and writes it into the result.
    void SmoothEntry(std::size_t entry, const DataHeaderInfo &info,
                     std::span<const std::size_t> dataLines, std::string_view input,
                     std::string &result, std::vector<double> &x, std::vector<double> &y) const;

    std::string path_;
    PostProcessTable table_;
    LibraryFacts facts_;
    Progress progress_;
    int fillError_ = NoError; // the Lumaro job's failure to load or fill, reported by Run
};

} // namespace postprocess
