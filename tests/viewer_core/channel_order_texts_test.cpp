// What the channel order dialogs show about channels and files: the channel buttons' captions,
// the kinds of file, the question before writing, the error texts and the check of a file.

#include "viewer/core/channel_order_texts.h"

#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace channelordertext;

// A caption is the name without its outer blanks, cut or filled to eight columns, then the number
// right-aligned to three places in brackets. So "  Torque  " with 101 first becomes "Torque", gets
// two blanks and ends as "Torque  [101]". Three places are a minimum: 1234 widens the bracket and
// loses no digit.
TEST(ChannelOrderTextsTest, ButtonCaptionsAlignTheirNumbers)
{
    const struct
    {
        std::string name;
        int channel;
        const char *caption;
    } cases[] = {
            {"RPM", 3, "RPM     [  3]"},
            {"Engine speed", 42, "Engine s[ 42]"},
            {"  Torque  ", 101, "Torque  [101]"},
            {"", 0, "        [  0]"},
            {"        ", 7, "        [  7]"},
            {"Exactly8", 231, "Exactly8[231]"},
            {"Power", 1234, "Power   [1234]"},
            {"Wide", 65535, "Wide    [65535]"},
            // A number beyond 16 bits is taken as the 16-bit channel it stands for.
            {"Wrap", 65536 + 5, "Wrap    [  5]"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChannelButtonCaption(c.name, c.channel), c.caption) << c.name;
    }
    // A name of any length gives a caption of bounded length.
    const std::string huge(5000, 'N');
    EXPECT_EQ(ChannelButtonCaption(huge, 9), "NNNNNNNN[  9]");
}

// Both slash and backslash end a folder, whatever the platform, and only a dot after the last of
// them starts an extension. That is why "/da.ta/noext" has none, while "two.parts.qkd" splits at
// its last dot into "two.parts" and ".qkd". The extension keeps its spelling, but the kind is
// matched ignoring case.
TEST(ChannelOrderTextsTest, PathsGiveTheirKindNameAndExtension)
{
    const struct
    {
        const char *path;
        const char *kind;
        bool channelOrderFile;
        const char *base;
        const char *extension;
    } cases[] = {
            {"/data/Group.tgp", "Test Group", true, "Group", ".tgp"},
            {"C:\\Data\\RUN1.QKD", "Data File", true, "RUN1", ".QKD"},
            {"/data/crash.Qkp", "Post Mortem", true, "crash", ".Qkp"},
            {"/data/raw.001", "Test Group", false, "raw", ".001"},
            {"/data/noext", "Test Group", false, "noext", ""},
            {"/da.ta/noext", "Test Group", false, "noext", ""},
            {"C:\\da.ta\\two.parts.qkd", "Data File", true, "two.parts", ".qkd"},
            {"", "Test Group", false, "", ""},
    };
    for (const auto &c : cases) {
        // An unknown extension still gets a kind name, "Test Group", so the name alone does not
        // tell whether the file can hold a channel order. For "raw.001" only IsChannelOrderFile
        // answers no, and callers need both answers.
        EXPECT_EQ(FileKindName(c.path), c.kind) << c.path;
        EXPECT_EQ(IsChannelOrderFile(c.path), c.channelOrderFile) << c.path;
        EXPECT_EQ(PathBaseName(c.path), c.base) << c.path;
        EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
    }
    // Pins the order of the table: Test Group has to stay its first entry.
    EXPECT_EQ(ChannelOrderFileKinds.front().name, TestGroupKind);
}

// The question shows the base name only, without folder or extension, and takes the kind as given
// instead of working it out from the path.
TEST(ChannelOrderTextsTest, TheQuestionNamesKindAndFileTwiceAndIsBounded)
{
    EXPECT_EQ(ChannelOrderQuestion("Post Mortem", "/suite/Data/Crash.QKP"),
              "Update Post Mortem \"Crash\" with current Channel Order settings?\n\n"
              "Answering OK will make the current Channel Order changes PERMANENT for "
              "Post Mortem \"Crash\".");
    EXPECT_EQ(ChannelOrderQuestion("Test Group", "C:\\Groups\\Bench 4.tgp"),
              "Update Test Group \"Bench 4\" with current Channel Order settings?\n\n"
              "Answering OK will make the current Channel Order changes PERMANENT for "
              "Test Group \"Bench 4\".");
    // The name appears twice, so the uncut question would run past 4000 characters. The result has
    // to be exactly MaxQuestionLength long and still begin with the kind and the name, which means
    // the end is what gets cut.
    const std::string longName(2000, 'q');
    const std::string question = ChannelOrderQuestion("Data File", "/x/" + longName + ".qkd");
    EXPECT_EQ(question.size(), MaxQuestionLength);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // "begins with".
    EXPECT_EQ(question.rfind("Update Data File \"qqq", 0), 0u);
}

// Writing and loading share their codes but not all their texts. Code 2 names the failed action,
// and 4 and 5 have a text for writing only, so a load reports them as unknown. Negative and very
// large codes must also end in the unknown text.
TEST(ChannelOrderTextsTest, ErrorTextsByCode)
{
    const struct
    {
        std::int32_t code;
        const char *write;
        const char *load;
    } cases[] = {
            {0, "OK", "OK"},
            {1, "Error opening file.", "Error opening file."},
            {2, "Error writing file.", "Error reading file."},
            {3, "Invalid file type.", "Invalid file type."},
            {4, "No Test Group currently loaded.", "(Unknown error)"},
            {5, "Error converting data (*.QKD) file.", "(Unknown error)"},
            {6, "Error converting Test Group (*.TGP).", "Error converting Test Group (*.TGP)."},
            {7, "(Unknown error)", "(Unknown error)"},
            {-1, "(Unknown error)", "(Unknown error)"},
            {1 << 30, "(Unknown error)", "(Unknown error)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WriteErrorText(c.code), c.write) << c.code;
        EXPECT_EQ(LoadErrorText(c.code), c.load) << c.code;
    }
}

class ChannelOrderFileCheckTest : public qktest::SessionTest
{
};

// The check yields a FileCheck, and FileCheckCode turns it into the codes of the error texts:
// Missing and TooLong both become 1, "Error opening file.", and WrongKind becomes 3, "Invalid file
// type.". The two checks that share code 1 can be told apart only by the FileCheck itself.
TEST_F(ChannelOrderFileCheckTest, AFileMustExistBeRegularFitAndBeOfAKind)
{
    namespace fs = std::filesystem;
    const std::string group = writeFile("Group.TGP", "group").string();
    const std::string data = writeFile("Run.qkd", "data").string();
    const std::string crash = writeFile("Crash.qkp", "crash").string();
    const std::string raw = writeFile("Run.001", "raw").string();
    // A folder with a valid extension shows that the name is not enough: it exists, yet it is
    // reported as Missing because it is no regular file.
    fs::create_directories(file("Folder.qkd"));
    const std::string folder = file("Folder.qkd").string();
    const std::string missing = file("Missing.qkd").string();
    std::string deep = workDir().string();
    // The path grows by short folder names until it alone exceeds MaxPathLength. One long file
    // name could instead hit the file system's own limit for a single name, and the file could
    // then not be created.
    while (deep.size() <= MaxPathLength)
        deep += "/sub";
    fs::create_directories(deep);
    const std::string tooLong = (fs::path(deep) / "Long.qkd").string();
    std::ofstream(tooLong) << "data";
    // The file really has to be there, otherwise the TooLong case would not show that length is
    // refused for an existing file.
    ASSERT_TRUE(fs::is_regular_file(tooLong));

    const struct
    {
        std::string path;
        bool activeTestGroup;
        FileCheck check;
        std::int32_t code;
    } cases[] = {
            {group, false, FileCheck::Ok, 0},
            {data, false, FileCheck::Ok, 0},
            {crash, false, FileCheck::Ok, 0},
            {raw, false, FileCheck::WrongKind, 3},
            // The active test group is whatever file the system names.
            {raw, true, FileCheck::Ok, 0},
            {folder, false, FileCheck::Missing, 1},
            {missing, false, FileCheck::Missing, 1},
            {missing, true, FileCheck::Missing, 1},
            {"", true, FileCheck::Missing, 1},
            {tooLong, false, FileCheck::TooLong, 1},
    };
    // The flag for the active test group waives the test of the kind and nothing else: "Run.001"
    // passes with it, but a missing file or an empty path still fails with code 1.
    for (const auto &c : cases) {
        EXPECT_EQ(CheckChannelOrderFile(c.path, c.activeTestGroup), c.check) << c.path;
        EXPECT_EQ(FileCheckCode(CheckChannelOrderFile(c.path, c.activeTestGroup)), c.code)
                << c.path;
    }
}

} // namespace
