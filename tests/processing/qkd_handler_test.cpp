// The QKD file model: reading, refusals, lines, channels and writing.

#include "processing/qkd_handler.h"

#include "platform/files.h"
#include "tests/processing/qkd_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace QKD_HANDLER;
using qkdtest::engineRun;
using qkdtest::qkdOf;

namespace {

// Each test that touches the disk works in a directory of its own, which lives as long as this
// object.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp overwrites the XXXXXX in place with characters that make the name unique, so the
        // pattern has to be a writable string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "qkdh-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        // The error_code overloads keep the destructor from throwing. The permissions come back
        // first because a test may have taken away write access to the folder, and without that
        // remove_all cannot delete the entries inside it.
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Line numbers run from 1 to Count(), so the loop does too. The ASSERT leaves only this helper
// when the counts differ: it keeps the loop from asking for a line that is not there, while the
// calling test goes on.
void expectSameLines(const QKDFile &a, const QKDFile &b)
{
    ASSERT_EQ(a.Lines().Count(), b.Lines().Count());
    for (std::size_t n = 1; n <= a.Lines().Count(); ++n)
        EXPECT_EQ(a.Lines()[n], b.Lines()[n]) << n;
}

// The head is 24 bytes, and its little-endian words hold section offsets: 8 for the configuration,
// 12 for the comments, 16 for the data section and 20 for the channel order.
std::uint32_t headWord(const std::string &bytes, std::size_t offset)
{
    return qkbytes::readLE32(bytes, offset);
}

// The image is taken by value, so each refusal case starts from the intact bytes and differs from
// them in just one word.
std::string withHeadWord(std::string bytes, std::size_t offset, std::uint32_t value)
{
    qkbytes::writeLE32(bytes.data(), offset, value);
    return bytes;
}

// The offset of the data section's field.
std::size_t dataField(const std::string &bytes, std::size_t field)
{
    // Fields used below: 755 is the line count and 757 the version word, both 16-bit big-endian,
    // while 770 is the line size, 16-bit little-endian. The byte order has to be chosen for each
    // field.
    return headWord(bytes, 16) + field;
}

} // namespace

// One parameter set of the round-trip suite. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits or underscores. An empty lineSize leaves the size to
// engineRun.
struct Family
{
    const char *name;
    std::uint16_t version;
    bool packed;
    std::optional<std::uint16_t> lineSize;
};

class QkdRoundTrip : public testing::TestWithParam<Family>
{};

// The path is image, file, saved bytes, file, saved bytes. Comparing with the image shows that
// nothing is lost or normalised on the way, even in bytes the class has no accessor for.
TEST_P(QkdRoundTrip, SavingUnchangedGivesTheSameBytesAndReloadsTheSameLines)
{
    const Family family = GetParam();
    const qktestdata::TestData run = engineRun(family.version, 40, 7, family.packed,
                                               family.lineSize);
    const std::string image = qkdOf(run);
    QKDFile file(image, "");
    EXPECT_EQ(file.FormatVersion(), family.version & 0x7FFF);
    ASSERT_EQ(file.Lines().Count(), 40u);
    EXPECT_EQ(file.LineSize(), run.lineSize());
    EXPECT_EQ(file.ConfigurationSize(), run.config.size());
    EXPECT_EQ(file.Configuration(), run.config);
    EXPECT_EQ(file.GetComments(), "Engine power run, speed sweep");
    for (std::uint32_t n = 1; n <= 40; ++n) {
        EXPECT_EQ(file.Lines()[n].IsComment(), run.isComment(n)) << n;
        EXPECT_EQ(file.Lines()[n].View().substr(0, run.lineSize()),
                  qkdOf(run).substr(headWord(image, 16) + 3370 + (n - 1) * run.lineSize(),
                                    run.lineSize()));
    }

    const std::string saved = file.ToBytes();
    EXPECT_EQ(saved, image);
    QKDFile again(saved, "");
    expectSameLines(file, again);
    EXPECT_EQ(again.ToBytes(), saved);
}

// The image is built without line numbers, and ToBytes has to fill them in. Any other changed byte
// is a failure.
TEST_P(QkdRoundTrip, UnnumberedLinesAreNumberedAndTheRestStays)
{
    const Family family = GetParam();
    const qktestdata::TestData run = engineRun(family.version, 30, 4, family.packed,
                                               family.lineSize);
    const std::string image = qkdOf(run, false);
    QKDFile file(image, "");
    const std::string saved = file.ToBytes();
    // The checks below use offsets from the old image, and from the end of both strings, so they
    // mean something only when the sizes agree.
    ASSERT_EQ(saved.size(), image.size());
    const std::size_t lines = headWord(image, 16) + 3370;
    EXPECT_EQ(saved.substr(0, lines), image.substr(0, lines));
    // The channel order is the last 3090 bytes of the file.
    EXPECT_EQ(saved.substr(saved.size() - 3090), image.substr(image.size() - 3090));
    for (std::size_t n = 1; n <= 30; ++n) {
        const std::string_view line = std::string_view(saved).substr(
                lines + (n - 1) * run.lineSize(), run.lineSize());
        // The number is a big-endian 16-bit word in bytes 36 and 37, so bytes 0 to 35 and
        // everything from 38 on must match the generated line.
        EXPECT_EQ(qkbytes::readBE16(line, 36), n);
        EXPECT_EQ(line.substr(0, 36), run.lines[n - 1].substr(0, 36));
        EXPECT_EQ(line.substr(38), run.lines[n - 1].substr(38));
    }
}

// 678 is the longest line size that is accepted, and 100 is too short to reach the comment flag,
// so the list covers both a full record and a cut one.
INSTANTIATE_TEST_SUITE_P(
        Formats, QkdRoundTrip,
        testing::Values(Family {"v50", 50, false, std::nullopt},
                        Family {"v51", 51, false, std::nullopt},
                        Family {"v52", 52, false, std::nullopt},
                        Family {"v53packed", 53, true, std::nullopt},
                        Family {"v54", 54, false, std::nullopt},
                        Family {"v60", 60, true, std::nullopt},
                        Family {"v50line678", 50, false, std::uint16_t(678)},
                        Family {"v53line300", 53, false, std::uint16_t(300)},
                        Family {"v50line100", 50, false, std::uint16_t(100)}),
        [](const testing::TestParamInfo<Family> &info) { return std::string(info.param.name); });

// The format is judged after the top bit is dropped. 0x8032 counts as 50 and is read, while 0x8028
// is 32808 as a plain number but counts as 40 and is refused.
TEST(QkdFile, TheTopBitOfTheVersionWordIsNoPartOfTheFormat)
{
    std::string image = qkdOf(engineRun(50, 5));
    const std::size_t at = dataField(image, 757);
    qkbytes::writeBE16(image.data(), at, 0x8000 | 50);
    EXPECT_EQ(QKDFile(image, "").FormatVersion(), 50);
    qkbytes::writeBE16(image.data(), at, 0x8028); // format 40 with the top bit
    EXPECT_THROW(QKDFile(image, ""), FileNotSupported);
}

// A wrong version text, a format below 50 and a changed first byte all give FileNotSupported, the
// error for a file that can be read but is not of a known kind.
TEST(QkdFile, OtherVersionsAndOlderFormatsAreRefused)
{
    EXPECT_THROW(QKDFile(qkdOf(engineRun(50, 5), true, "1.00"), ""), FileNotSupported);
    EXPECT_THROW(QKDFile(qkdOf(engineRun(45, 5)), ""), FileNotSupported);
    EXPECT_THROW(QKDFile(qkdOf(engineRun(40, 5)), ""), FileNotSupported);
    std::string image = qkdOf(engineRun(50, 5));
    image[0] = 0x4D;
    EXPECT_THROW(QKDFile(image, ""), FileNotSupported);
}

// The cuts fall in different sections: 20 loses the last word of the head, 100 past the data
// offset ends inside the data header, size - 3090 drops the whole channel order, and size - 1
// drops a single byte. A file that ends early is a FileReadError, unlike the wrong offsets of the
// next test.
TEST(QkdFile, ShortFilesAreReadErrors)
{
    const std::string image = qkdOf(engineRun(50, 6));
    for (std::size_t size : {std::size_t(0), std::size_t(7), std::size_t(20), std::size_t(30),
                             std::size_t(headWord(image, 16) + 100), image.size() - 3090,
                             image.size() - 1})
        EXPECT_THROW(QKDFile(image.substr(0, size), ""), FileReadError) << size;
}

// The sections must follow each other without gaps: configuration at 24, then 5280 bytes of
// comments, then the data section, then the channel order up to the end of the file. An offset
// that is off by one byte is refused, and so is one extra byte at the end.
TEST(QkdFile, DamagedHeadOffsetsAreRefused)
{
    const std::string image = qkdOf(engineRun(50, 6));
    const std::uint32_t comments = headWord(image, 12);
    const std::uint32_t data = headWord(image, 16);
    const std::uint32_t order = headWord(image, 20);
    EXPECT_THROW(QKDFile(withHeadWord(image, 8, 0), ""), FileNotSupported);
    EXPECT_THROW(QKDFile(withHeadWord(image, 8, 28), ""), FileNotSupported);
    EXPECT_THROW(QKDFile(withHeadWord(image, 12, 20), ""), FileNotSupported);
    EXPECT_THROW(QKDFile(withHeadWord(image, 12, comments + 4), ""), FileNotSupported);
    EXPECT_THROW(QKDFile(withHeadWord(image, 12, 0xFFFFFFFF), ""), FileNotSupported);
    EXPECT_THROW(QKDFile(withHeadWord(image, 16, data - 1), ""), FileNotSupported);
    // Values near the top of the range test the arithmetic: in 32 bits 0xFFFFFFF0 + 3370 wraps
    // round to 3354, which would look like a position inside the file.
    EXPECT_THROW(QKDFile(withHeadWord(image, 16, 0xFFFFFFF0), ""), FileNotSupported);
    EXPECT_THROW(QKDFile(withHeadWord(image, 20, order + 1), ""), FileNotSupported);
    EXPECT_THROW(QKDFile(withHeadWord(image, 20, 0), ""), FileNotSupported);
    EXPECT_THROW(QKDFile(image + "x", ""), FileNotSupported);

    // A configuration of more than 8192 bytes.
    std::string big = image.substr(0, 24) + std::string(8193, 'c') + image.substr(comments);
    // The three offsets move along with the longer configuration, so that its size is the only
    // thing left to refuse. The comments start at 8217 and the data section at 13497.
    qkbytes::writeLE32(big.data(), 12, 24 + 8193);
    qkbytes::writeLE32(big.data(), 16, 24 + 8193 + 5280);
    // The distance from the comments to the channel order does not depend on the configuration, so
    // it is taken from the intact image.
    qkbytes::writeLE32(big.data(), 20, order - comments + 24 + 8193);
    EXPECT_THROW(QKDFile(big, ""), FileNotSupported);
    // 8192 and 0 bytes are taken.
    std::string full = image.substr(0, 24) + std::string(8192, 'c') + image.substr(comments);
    qkbytes::writeLE32(full.data(), 12, 24 + 8192);
    qkbytes::writeLE32(full.data(), 16, 24 + 8192 + 5280);
    qkbytes::writeLE32(full.data(), 20, order - comments + 24 + 8192);
    EXPECT_EQ(QKDFile(full, "").ConfigurationSize(), 8192u);
    std::string none = image.substr(0, 24) + image.substr(comments);
    // Without a configuration the comments start right after the head, at 24, the same value as
    // the configuration's own offset.
    qkbytes::writeLE32(none.data(), 12, 24);
    qkbytes::writeLE32(none.data(), 16, 24 + 5280);
    qkbytes::writeLE32(none.data(), 20, order - comments + 24);
    QKDFile empty(none, "");
    EXPECT_EQ(empty.ConfigurationSize(), 0u);
    EXPECT_EQ(empty.ToBytes(), none);
}

// The two bad sizes give different errors: 0 with lines present is a FileReadError, and 679, one
// more than the longest line, is FileNotSupported.
TEST(QkdFile, LineSizesOfZeroOrAboveTheRecordAreRefused)
{
    const std::string image = qkdOf(engineRun(50, 6));
    std::string zero = image;
    qkbytes::writeLE16(zero.data(), dataField(image, 770), 0);
    EXPECT_THROW(QKDFile(zero, ""), FileReadError);
    std::string large = image;
    qkbytes::writeLE16(large.data(), dataField(image, 770), 679);
    EXPECT_THROW(QKDFile(large, ""), FileNotSupported);

    // No lines with a line size of 0 is a file.
    std::string noLines = qkdOf(engineRun(50, 0));
    qkbytes::writeLE16(noLines.data(), dataField(noLines, 770), 0);
    QKDFile empty(noLines, "");
    EXPECT_EQ(empty.Lines().Count(), 0u);
    EXPECT_EQ(empty.ToBytes(), noLines);
    // Lines added to it could not be read back: the write is refused.
    empty.Lines().Append(QKDLine());
    EXPECT_THROW(empty.ToBytes(), FileWriteError);
}

TEST(QkdFile, AMissingFileIsAReadError)
{
    TempFolder folder;
    EXPECT_THROW(QKDFile(folder.path() / "none.qkd"), FileReadError);
    // A path that names a folder gives the same error as one that names nothing.
    EXPECT_THROW(QKDFile(folder.path()), FileReadError);
}

// Removing a line changes three things outside the lines: the count at 755, the channel order's
// offset in the head, and the file size. The channel order itself only moves.
TEST(QkdFile, DeletingLineThreeOfTenRenumbersAndMovesTheChannelOrder)
{
    const std::string image = qkdOf(engineRun(50, 10, 0));
    QKDFile file(image, "");
    // This is a copy, not a reference, because the delete shifts the lines and the number 4 then
    // means another line.
    const QKDLine fourth = file.Lines()[4];
    file.Lines().Delete(3);
    const std::string saved = file.ToBytes();
    EXPECT_EQ(saved.size(), image.size() - file.LineSize());
    EXPECT_EQ(headWord(saved, 20), headWord(image, 20) - file.LineSize());
    EXPECT_EQ(qkbytes::readBE16(saved, dataField(saved, 755)), 9);
    QKDFile again(saved, "");
    ASSERT_EQ(again.Lines().Count(), 9u);
    for (std::size_t n = 1; n <= 9; ++n)
        EXPECT_EQ(qkbytes::readBE16(again.Lines()[n].View(), 36), n);
    // The old fourth line, now the third, differs only by its number.
    QKDLine moved = fourth;
    // The copy still carries the number 4, while saving has given the line its new number 3.
    qkbytes::writeBE16(reinterpret_cast<char *>(moved.Bytes().data()), 36, 3);
    EXPECT_EQ(again.Lines()[3], moved);
    EXPECT_EQ(saved.substr(saved.size() - 3090), image.substr(image.size() - 3090));
}

// Insert puts the new line before the given one and takes only 1 to Count(). The count goes from 5
// to 6 with the insert at 2, to 7 with the append, to 8 with the insert at 7, and back to 6 when
// both marked lines are deleted.
TEST(QkdFile, InsertAppendAndDeleteByNumber)
{
    QKDFile file(qkdOf(engineRun(50, 5, 0)), "");
    QKDLines &lines = file.Lines();
    QKDLine marked;
    // The value in byte 100 is what DeleteIf looks for later. The expected two removals rely on no
    // generated line having it there.
    marked.Bytes()[100] = 0xAB;
    EXPECT_THROW(lines.Insert(0, marked), IndexOutOfBounds);
    EXPECT_THROW(lines.Insert(6, marked), IndexOutOfBounds); // count + 1: append instead
    EXPECT_THROW(lines.Delete(0), IndexOutOfBounds);
    EXPECT_THROW(lines.Delete(6), IndexOutOfBounds);
    EXPECT_THROW(lines[0], IndexOutOfBounds);
    EXPECT_THROW(lines[6], IndexOutOfBounds);

    const QKDLine second = lines[2];
    lines.Insert(2, marked);
    ASSERT_EQ(lines.Count(), 6u);
    EXPECT_EQ(lines[2], marked);
    EXPECT_EQ(lines[3], second);
    lines.Append(marked);
    EXPECT_EQ(lines.Count(), 7u);
    EXPECT_EQ(lines[7], marked);
    // Inserting at the last number pushes the marked line to 8, so an insert never becomes the
    // last line.
    lines.Insert(7, second);
    EXPECT_EQ(lines[7], second);
    EXPECT_EQ(lines[8], marked);

    const std::size_t removed = lines.DeleteIf(
            [&](std::size_t, const QKDLine &line) { return line.Bytes()[100] == 0xAB; });
    EXPECT_EQ(removed, 2u);
    EXPECT_EQ(lines.Count(), 6u);

    // The sixth line is a copy of the old second one and still carries that line's number. The
    // comparison after saving therefore needs ToBytes to renumber the lines held in memory as well
    // as those in the bytes it returns.
    QKDFile again(file.ToBytes(), "");
    expectSameLines(file, again);

    QKDLine cleared = lines[1];
    cleared.Clear();
    EXPECT_EQ(cleared, QKDLine());
    EXPECT_TRUE(cleared.IsData());
}

TEST(QkdFile, CommentLinesComeFromTheFilesOwnFlag)
{
    const qktestdata::TestData run = engineRun(53, 20, 3);
    QKDFile file(qkdOf(run), "");
    std::size_t comments = 0;
    for (std::uint32_t n = 1; n <= 20; ++n) {
        EXPECT_EQ(file.Lines()[n].IsComment(), run.isComment(n)) << n;
        comments += file.Lines()[n].IsComment();
    }
    // Without this check the loop would also pass on a run with no comment lines, where every
    // answer is false.
    EXPECT_GT(comments, 0u);
    // A line too short to hold the flag is a data line.
    QKDFile shortLines(qkdOf(engineRun(50, 20, 3, false, std::uint16_t(100))), "");
    for (std::uint32_t n = 1; n <= 20; ++n)
        EXPECT_TRUE(shortLines.Lines()[n].IsData()) << n;
}

// The comments are a zero-terminated text in a fixed block of 5280 bytes. SetComments writes the
// text and its zero and leaves the bytes behind them alone.
TEST(QkdFile, CommentsText)
{
    QKDFile file(qkdOf(engineRun(50, 3)), "");
    EXPECT_EQ(file.GetComments(), "Engine power run, speed sweep");
    file.SetComments("New");
    EXPECT_EQ(file.GetComments(), "New");
    const std::string saved = file.ToBytes();
    const std::size_t at = headWord(saved, 12);
    // "New" and its zero cover the first four characters, "Engi", so the other 25 of the old 29
    // are still there from offset 4. The length is passed explicitly because a plain literal would
    // end at the zero.
    EXPECT_EQ(saved.substr(at, 4), std::string("New\0", 4));
    EXPECT_EQ(saved.substr(at + 4, 25), std::string("ne power run, speed sweep"));
    EXPECT_EQ(saved.substr(at + 240, 9), "Operator:");

    // 5280 characters leave no room for the zero, so the call changes nothing and reports nothing.
    // 5279 is the longest text that is stored.
    file.SetComments(std::string(5280, 'x'));
    EXPECT_EQ(file.GetComments(), "New");
    file.SetComments(std::string(5279, 'y'));
    EXPECT_EQ(file.GetComments(), std::string(5279, 'y'));
}

TEST(QkdFile, SaveReplacesTheFileAndSaveAsTakesTheNewPath)
{
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "Run.QKD";
    const std::string image = qkdOf(engineRun(51, 12));
    ASSERT_TRUE(platform::replaceFile(path, image));
    QKDFile file(path);
    EXPECT_EQ(file.Path(), path);
    file.Lines().Delete(1);
    file.Save();
    QKDFile again(path);
    EXPECT_EQ(again.Lines().Count(), 11u);
    expectSameLines(file, again);

    const std::filesystem::path other = folder.path() / "Other.QKD";
    again.SaveAs(other);
    EXPECT_EQ(again.Path(), other);
    // Saving again without an edit gives the same bytes, so both files must be equal.
    EXPECT_EQ(platform::readWholeFile(other), platform::readWholeFile(path));
}

TEST(QkdFile, AFailedSaveLeavesTheOriginalByteForByte)
{
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "Run.QKD";
    const std::string image = qkdOf(engineRun(50, 12));
    ASSERT_TRUE(platform::replaceFile(path, image));
    // A child whose files may not grow past 1000 bytes: the write of the new image fails (as
    // on a full disk), whoever runs the test.
    const pid_t child = fork();
    // The limit is set in a child process because it applies to the whole process, and a lowered
    // hard limit cannot be raised again without privileges. Set here, it would hit the tests that
    // follow.
    ASSERT_NE(child, -1);
    if (child == 0) {
        // By default SIGXFSZ kills a process that writes past the limit. When it is ignored, the
        // write returns an error instead, which Save must turn into FileWriteError.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code carries the result to the parent: 0 for the expected error, 1 when Save
        // went through, 2 for any other exception.
        int code = 1;
        try {
            QKDFile file(path);
            file.Lines().Delete(5);
            file.Save();
        } catch (const FileWriteError &) {
            code = 0;
        } catch (...) {
            code = 2;
        }
        // The child must end here. If it returned, it would run the folder's destructor, delete
        // the file the parent still has to compare, and carry on with the remaining tests.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(platform::readWholeFile(path), image);
}

TEST(QkdFile, AnUnwritableFolderIsAWriteError)
{
    // Root may write whatever the permission bits say, so Save would succeed and the test would
    // fail for no reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "the folder's permissions do not stop root";
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "Run.QKD";
    const std::string image = qkdOf(engineRun(50, 12));
    ASSERT_TRUE(platform::replaceFile(path, image));
    QKDFile file(path);
    file.Lines().Delete(5);
    // Read and execute still let the file be opened, but no entry can be created or renamed in the
    // folder. The file's own permissions stay as they were, so the error comes from Save needing
    // to change the folder.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read
                                                        | std::filesystem::perms::owner_exec);
    EXPECT_THROW(file.Save(), FileWriteError);
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(platform::readWholeFile(path), image);
}

TEST(QkdFile, SavingToAFolderThatIsNotThereFails)
{
    TempFolder folder;
    QKDFile file(qkdOf(engineRun(50, 3)), "");
    // SaveAs does not create the missing folder.
    EXPECT_THROW(file.SaveAs(folder.path() / "none" / "x.qkd"), FileWriteError);
    QKDFile nowhere(qkdOf(engineRun(50, 3)), "");
    EXPECT_THROW(nowhere.Save(), FileWriteError);
}

// The count is stored in 16 bits. Append accepts a line beyond MaxLines, and the limit is enforced
// only when the bytes are made: exactly MaxLines can be written, one more cannot.
TEST(QkdFile, MoreLinesThanTheCountHoldsCannotBeWritten)
{
    QKDFile file(qkdOf(engineRun(50, 2, 0, false, std::uint16_t(100))), "");
    const QKDLine line = file.Lines()[1];
    while (file.Lines().Count() < MaxLines)
        file.Lines().Append(line);
    EXPECT_NO_THROW(file.ToBytes());
    file.Lines().Append(line);
    EXPECT_THROW(file.ToBytes(), FileWriteError);
}

// ------------------------------------------------------------------------------- channels

TEST(QkdChannels, TheTableHoldsEveryChannelByKind)
{
    QKDFile file(qkdOf(engineRun(50, 3)), "");
    QKDChannels &channels = file.Channels();
    ASSERT_EQ(channels.size(), std::size_t(CHANNEL_RANGE) + 1);
    for (std::size_t ch = 0; ch <= CHANNEL_RANGE; ++ch) {
        EXPECT_EQ(channels[ch].Number(), ch);
        const bool frequency = ch >= 7 && ch <= 12;
        const bool specification = ch >= 77 && ch <= 99;
        const bool time = ch >= 200;
        EXPECT_EQ(dynamic_cast<Frequency *>(&channels[ch]) != nullptr, frequency) << ch;
        EXPECT_EQ(dynamic_cast<Specification *>(&channels[ch]) != nullptr, specification) << ch;
        EXPECT_EQ(dynamic_cast<Time *>(&channels[ch]) != nullptr, time) << ch;
    }
    EXPECT_THROW(channels[236], IndexOutOfBounds);
    EXPECT_THROW(channels[65535], IndexOutOfBounds);
    std::uint8_t header[DataHeaderSize] {};
    // Each constructor checks its own range, tried here with the numbers just below and just above
    // it. The zeroed header only fills the parameter.
    EXPECT_THROW(Frequency(header, 6), IndexOutOfBounds);
    EXPECT_THROW(Frequency(header, 13), IndexOutOfBounds);
    EXPECT_THROW(Specification(header, 76), IndexOutOfBounds);
    EXPECT_THROW(Specification(header, 100), IndexOutOfBounds);
    EXPECT_THROW(Time(header, 199), IndexOutOfBounds);
    EXPECT_THROW(Time(header, 236), IndexOutOfBounds);

    // Channels without a decoder give 0 and ignore a value.
    QKDLine line = file.Lines()[1];
    const QKDLine before = line;
    channels[1].SetValue(5.0f, line);
    // Channel 204 does decode a value when read, but setting it leaves the line as it was.
    channels[204].SetValue(5.0f, line);
    EXPECT_EQ(line, before);
    EXPECT_EQ(channels[1].GetValue(line), 0.0f);
    EXPECT_EQ(channels[150].GetValue(line), 0.0f);
}

// The value is offset + scale / count, with the count as a big-endian 32-bit word at byte 8 of the
// line for channel 9. Offset and scale come from the data header on every call, so changing them
// between calls takes effect at once. 6e7 / 20000 gives 3000.
TEST(QkdChannels, FrequencyValuesDecodeAndEncodeTheCount)
{
    QKDFile file(qkdOf(engineRun(50, 3)), "");
    Channel &ch9 = file.Channels()[9];
    qkdtest::putHeaderFloat(file, 764 + 90, 0.0f);
    qkdtest::putHeaderFloat(file, 768 + 90, 6.0e7f);
    QKDLine &line = file.Lines()[1];
    auto count = [&] { return qkbytes::readBE32(line.View(), 8); };
    char *bytes = reinterpret_cast<char *>(line.Bytes().data());

    qkbytes::writeBE32(bytes, 8, 20000);
    EXPECT_FLOAT_EQ(ch9.GetValue(line), 3000.0f);
    // The counts stay small enough to survive the float: at 4000000 the rounding of the value
    // shifts scale / value by at most about 0.24, less than the half that would give another
    // count.
    for (std::uint32_t c : {1u, 7u, 12345u, 20000u, 777777u, 4000000u}) {
        qkbytes::writeBE32(bytes, 8, c);
        const float value = ch9.GetValue(line);
        ch9.SetValue(value, line);
        EXPECT_EQ(count(), c);
    }
    qkbytes::writeBE32(bytes, 8, 0);
    EXPECT_EQ(ch9.GetValue(line), 0.0f); // the offset

    // With an offset: c = 0 gives the offset, the offset writes 0.
    qkdtest::putHeaderFloat(file, 764 + 90, 100.0f);
    EXPECT_EQ(ch9.GetValue(line), 100.0f);
    // Encoding takes the offset off first: 6e7 / (3100 - 100) is 20000. A value equal to the
    // offset would divide by zero and is written as 0, the count that decodes to the offset.
    ch9.SetValue(3100.0f, line);
    EXPECT_EQ(count(), 20000u);
    EXPECT_FLOAT_EQ(ch9.GetValue(line), 3100.0f);
    ch9.SetValue(100.0f, line);
    EXPECT_EQ(count(), 0u);

    // Halves go away from zero: 6e7 / 16 = 3750000.5 is not representable, so use scale 5.
    qkdtest::putHeaderFloat(file, 764 + 90, 0.0f);
    qkdtest::putHeaderFloat(file, 768 + 90, 5.0f);
    ch9.SetValue(2.0f, line);
    EXPECT_EQ(count(), 3u); // 2.5

    // Out of the count's range: clamped, no undefined conversion.
    qkdtest::putHeaderFloat(file, 768 + 90, 3.0e38f);
    // 3e38 / 1e-30 is far above 4294967295 and is held at that maximum. A negative quotient and
    // NaN become 0, and dividing by infinity gives 0 anyway.
    ch9.SetValue(1.0e-30f, line);
    EXPECT_EQ(count(), std::numeric_limits<std::uint32_t>::max());
    ch9.SetValue(-1.0f, line);
    EXPECT_EQ(count(), 0u);
    ch9.SetValue(std::numeric_limits<float>::quiet_NaN(), line);
    EXPECT_EQ(count(), 0u);
    ch9.SetValue(std::numeric_limits<float>::infinity(), line);
    EXPECT_EQ(count(), 0u);
}

TEST(QkdChannels, SpecificationValuesLiveInTheHeader)
{
    QKDFile file(qkdOf(engineRun(50, 3)), "");
    Channel &ch = file.Channels()[88];
    QKDLine &line = file.Lines()[2];
    const QKDLine before = line;
    ch.SetValue(123.5f, line);
    EXPECT_EQ(line, before);
    EXPECT_EQ(ch.GetValue(file.Lines()[1]), 123.5f);
    // Values are big-endian floats, 6 bytes apart from 2772 on: channel 88 is at 3300, and channel
    // 99, the last, ends at 3370, where the lines begin.
    EXPECT_EQ(qkbytes::readBE32(qkbytes::asText(file.DataHeader()), 2772 + 6 * 88),
              std::bit_cast<std::uint32_t>(123.5f));
    QKDFile again(file.ToBytes(), "");
    EXPECT_EQ(again.Channels()[88].GetValue(again.Lines()[1]), 123.5f);
}

TEST(QkdChannels, TimeChannelsReadTheStampAndTheCounters)
{
    // Both forms of the time stamp must decode to the same expected values, within 0.001.
    for (bool packed : {false, true}) {
        const qktestdata::TestData run = engineRun(53, 30, 0, packed);
        QKDFile file(qkdOf(run), "");
        for (std::uint32_t n = 1; n <= 30; ++n)
            for (std::uint16_t ch : {200, 201, 202, 203, 204, 205}) {
                const auto expected = run.expectedValue(n, ch);
                // The expected value is optional, so this has to hold before it is dereferenced
                // below.
                ASSERT_TRUE(expected) << n << " " << ch;
                EXPECT_NEAR(file.Channels()[ch].GetValue(file.Lines()[n]), *expected, 1e-3)
                        << packed << " " << n << " " << ch;
            }
    }
    QKDFile file(qkdOf(engineRun(50, 3)), "");
    QKDLine &line = file.Lines()[1];
    // 0x0102 is 258 tenths, so 25.8. The two bytes differ on purpose: read in the wrong order they
    // would give 51.3.
    qkbytes::writeBE16(reinterpret_cast<char *>(line.Bytes().data()), 38, 0x0102);
    EXPECT_FLOAT_EQ(file.Channels()[204].GetValue(line), 25.8f);
    // The largest word shows that this counter is unsigned: 65535 tenths are 6553.5, where a
    // signed reading would give -0.1.
    qkbytes::writeBE16(reinterpret_cast<char *>(line.Bytes().data()), 180, 65535);
    EXPECT_FLOAT_EQ(file.Channels()[205].GetValue(line), 6553.5f);
    EXPECT_EQ(file.Channels()[206].GetValue(line), 0.0f);
    EXPECT_EQ(file.Channels()[235].GetValue(line), 0.0f);
}

// The table holds the cases where the shortcut floor(x + 0.5) goes wrong: it turns -2.5 into -2,
// and 0.49999999999999994 into 1 because the sum itself rounds up to 1.0. At 1e15 a double still
// holds halves exactly, so that row is a true half.
TEST(RoundHalfAway, HalvesGoAwayFromZero)
{
    const struct
    {
        double in, out;
    } table[] = {{0.0, 0.0},   {0.4, 0.0},    {0.5, 1.0},     {1.5, 2.0},   {2.5, 3.0},
                 {-0.5, -1.0}, {-1.5, -2.0},  {-2.5, -3.0},   {2.49, 2.0},  {-2.49, -2.0},
                 {2.51, 3.0},  {1e15 + 0.5, 1e15 + 1.0}, {-7.0, -7.0}, {0.49999999999999994, 0.0}};
    for (const auto &row : table)
        EXPECT_EQ(RoundHalfAway(row.in), row.out) << row.in;
}
