// The plot window's two dialogs without their windows: the overlay colours' labels and stored
// values, the notes' file names and texts, the block Save writes, and where the notes open.

#include "viewer/core/plot_notes_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace plotnotes;

Block BlockOf(std::string_view bytes)
{
    Block block {};
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

TEST(OverlayColourTextsTest, LabelsNameTheShownFilesInTheOrderThePlotColoursThem)
{
    // Files in slots 0, 1, 3 and 4; slot 1's is hidden, so the plot draws slot 3 in colour 1.
    const std::vector<LabelSlot> fileSlots = {
            {"C:\\Tests\\Main.QKD", true}, {"/data/Hidden.QKD", false}, {"", true},
            {"/data/run.7.QKD", true},     {"/data/NoExt", true},       {"", false},
    };
    const auto labels = ColourLabels(fileSlots);
    const std::array<std::string, 10> expected
            = {"Main",    "run.7",   "NoExt",   "(Test4)", "(Test5)",
               "(Test6)", "(Test7)", "(Test8)", "(Test9)", "(Test10)"};
    EXPECT_EQ(labels, expected);

    const auto none = ColourLabels({});
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(none[std::size_t(i)], "(Test" + std::to_string(i + 1) + ")");

    // More than ten slots given: the eleventh is not looked at.
    std::vector<LabelSlot> eleven(11, LabelSlot {"/d/x.QKD", true});
    eleven[10].path = "/d/eleventh.QKD";
    EXPECT_EQ(ColourLabels(eleven)[9], "x");
}

TEST(OverlayColourTextsTest, ValuesAreNamedBySlotAndHoldTheSignedColour)
{
    EXPECT_EQ(ColourValueName(0), "Overlay Color 0");
    EXPECT_EQ(ColourValueName(9), "Overlay Color 9");
    EXPECT_EQ(ColourValueName(10), "");
    EXPECT_EQ(ColourValueName(-1), "");
    EXPECT_EQ(ColourValueText(RgbColour(255, 0, 0)), "255");
    EXPECT_EQ(ColourValueText(RgbColour(0, 0, 255)), "16711680");
    EXPECT_EQ(ColourValueText(0xFFFFFFFFu), "-1");
    EXPECT_EQ(ColourValueText(0x80000000u), "-2147483648");
    EXPECT_EQ(RedOf(RgbColour(1, 2, 3)), 1);
    EXPECT_EQ(GreenOf(RgbColour(1, 2, 3)), 2);
    EXPECT_EQ(BlueOf(RgbColour(1, 2, 3)), 3);
    EXPECT_EQ(InitialCustomColours[1], RgbColour(225, 0, 0));
    EXPECT_EQ(InitialCustomColours[9], RgbColour(255, 255, 0));
    EXPECT_EQ(InitialCustomColours[15], RgbColour(208, 208, 208));
}

TEST(NotesTextsTest, FileTitlesDropDriveFolderAndExtension)
{
    const struct
    {
        const char *path;
        const char *title;
    } cases[] = {
            {"C:\\Data\\RUN7.QKD", "RUN7"},
            {"/suite/Data/run7.qkd", "run7"},
            {"/suite/Data/NoExt", "NoExt"},
            {"C:RUN8.QKD", "RUN8"},
            {"/a.b/c.d.QKD", "c.d"},
            {"plain", "plain"},
            {"/folder/", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileTitle(c.path), c.title) << c.path;
}

TEST(NotesTextsTest, NotesStopAtTheFirstZeroAndLoseTrailingBlanksAndControls)
{
    EXPECT_EQ(TrimmedNotes(BlockOf("Cold start.\r\n\r\n  \t\x01")), "Cold start.");
    EXPECT_EQ(TrimmedNotes(BlockOf(std::string("One\0Two", 7))), "One");
    EXPECT_EQ(TrimmedNotes(BlockOf("  lead kept")), "  lead kept");
    EXPECT_EQ(TrimmedNotes(BlockOf("")), "");
    // A block without a zero is one text of all its bytes.
    Block full;
    full.fill('x');
    full.back() = ' ';
    EXPECT_EQ(TrimmedNotes(full), std::string(BlockSize - 1, 'x'));
    // Bytes of 128 and above are text, not controls.
    EXPECT_EQ(TrimmedNotes(BlockOf("caf\xe9")), "caf\xe9");
}

TEST(NotesTextsTest, LineEndsGoToTheEditorAndBackCutToTheBlock)
{
    EXPECT_EQ(EditorText("a\r\nb\rc\n"), "a\nb\rc\n");
    EXPECT_EQ(NotesFromEditor("a\nb"), "a\r\nb");
    EXPECT_EQ(NotesFromEditor("a\r\nb"), "a\r\nb");
    EXPECT_EQ(NotesFromEditor(std::string(6000, 'x')).size(), TextLimit);
    // A line end that does not fit whole is left out.
    std::string text(TextLimit - 1, 'x');
    text += "\nmore";
    EXPECT_EQ(NotesFromEditor(text), std::string(TextLimit - 1, 'x'));
}

TEST(NotesTextsTest, SaveKeepsOnlyTheSameFilesBytesAfterTheText)
{
    const std::string tail = "tail of A";
    Block fileA = BlockOf("Old and longer text of A");
    std::copy(tail.begin(), tail.end(), fileA.begin() + 3000);
    fileA.back() = 'Z';

    NotesBuffer buffer;
    buffer.Read("/d/A.QKD", fileA, 0);
    Block saved = buffer.SaveBlock("/d/A.QKD", "New");
    EXPECT_EQ(std::string(saved.data()), "New");
    EXPECT_EQ(std::string(saved.data() + 4, 20), std::string(fileA.data() + 4, 20));
    EXPECT_EQ(std::string(saved.data() + 3000, tail.size()), tail);
    EXPECT_EQ(saved.back(), 'Z');

    // Another file gets zeros after its text, never A's bytes.
    saved = buffer.SaveBlock("/d/B.QKD", "New");
    EXPECT_EQ(std::string(saved.data()), "New");
    for (std::size_t i = 3; i < BlockSize; ++i)
        ASSERT_EQ(saved[i], '\0') << i;

    // A failed read of A leaves no file's bytes in the buffer, A's included.
    buffer.Read("/d/A.QKD", fileA, 2);
    EXPECT_FALSE(buffer.HoldsFile("/d/A.QKD"));
    saved = buffer.SaveBlock("/d/A.QKD", "x");
    EXPECT_EQ(saved[3000], '\0');
    EXPECT_EQ(saved.back(), '\0');

    // A written block is what the file holds afterwards.
    Block written = BlockOf("W");
    written[100] = 'k';
    buffer.Written("/d/C.QKD", written);
    EXPECT_EQ(buffer.SaveBlock("/d/C.QKD", "second")[100], 'k');
}

TEST(NotesTextsTest, SavedTextIsCutToTheBlockAndEndsWithAZero)
{
    NotesBuffer buffer;
    Block own;
    own.fill('y');
    buffer.Read("/d/A.QKD", own, 0);
    const Block saved = buffer.SaveBlock("/d/A.QKD", std::string(7000, 'x'));
    EXPECT_EQ(std::string(saved.data(), TextLimit), std::string(TextLimit, 'x'));
    EXPECT_EQ(saved[TextLimit], '\0');
    EXPECT_EQ(std::string(buffer.SaveBlock("/d/A.QKD", std::string("ab\0cd", 5)).data()), "ab");
}

TEST(NotesTextsTest, PositionValuesAreWholeNumbersOnly)
{
    const struct
    {
        const char *text;
        std::optional<std::int32_t> value;
    } cases[] = {
            {"120", 120},
            {"-40", -40},
            {" 7 ", 7},
            {"+8", 8},
            {"0", 0},
            {"", std::nullopt},
            {"12abc", std::nullopt},
            {"abc", std::nullopt},
            {"+-3", std::nullopt},
            {"99999999999", std::nullopt},
            {"2147483647", 2147483647},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PositionValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(NotesTextsTest, TheDialogIsCentredOrPulledOntoTheScreen)
{
    const std::vector<ScreenArea> screens = {{0, 0, 1024, 768}, {1024, 0, 800, 600}};
    const struct
    {
        const char *x;
        const char *y;
        bool shift;
        std::optional<Position> at;
    } cases[] = {
            {"100", "50", false, Position {100, 50}},
            {"100", "50", true, std::nullopt}, // Shift centres
            {"0", "0", false, std::nullopt}, // never kept
            {"0", "40", false, Position {0, 40}}, // one of them 0 is a place
            {"junk", "50", false, std::nullopt}, // not a number
            {"100", "", false, std::nullopt},
            {"5000", "3000", false, Position {624, 468}}, // off every screen: onto the first
            {"-900", "-900", false, Position {0, 0}},
            {"1700", "100", false, Position {1424, 100}}, // mostly on the second screen
            {"1000", "700", false, Position {624, 468}}, // partly off the first
    };
    for (const auto &c : cases)
        EXPECT_EQ(NotesPosition(c.x, c.y, c.shift, 400, 300, screens), c.at)
                << c.x << "," << c.y << (c.shift ? " shift" : "");
    // Larger than the screen: the top left corner on it.
    EXPECT_EQ(NotesPosition("50", "50", false, 2000, 1000, screens), (Position {0, 0}));
    // No screens known: kept as stored.
    EXPECT_EQ(NotesPosition("5000", "5000", false, 400, 300, {}), (Position {5000, 5000}));
}

TEST(NotesTextsTest, ErrorTextsNameTheFileAndTheCode)
{
    EXPECT_EQ(ReadErrorText("/d/RUN7.QKD", 3),
              "Error 3 reading the test description of /d/RUN7.QKD.");
    EXPECT_EQ(WriteErrorText("/d/RUN7.QKD", -2),
              "Error -2 writing the test description of /d/RUN7.QKD.");
}

} // namespace
