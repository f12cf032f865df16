/*
 * Takes a dotted version text through splitting, the minimum check and the message for a refused
 * version. SplitLibraryVersion keeps each part both as text and as a number: the numbers decide
 * acceptance, while the texts feed the message, so a malformed version can still be shown.
 */
#include "viewer/core/version_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LibraryVersionCheck, AcceptsFourFourThreeAndLaterOnly)
{
    // Parts are compared as numbers from the left: 4.4.10 passes since 10 is above 3, which a text
    // comparison would get wrong, and 5.0.0 passes on its major number alone.
    const struct
    {
        const char *text;
        bool accepted;
    } cases[] = {
            {"4.4.3", true},  {"4.4.10", true}, {"4.5.0", true},
            {"5.0.0", true},  {"6.7.0", true},  {"4.4.2", false},
            {"4.3.9", false}, {"3.9.9", false}, {"04.004.003", true},
    };
    for (const auto &c : cases) {
        const LibraryVersion version = SplitLibraryVersion(c.text);
        EXPECT_TRUE(version.wellFormed) << c.text;
        EXPECT_EQ(IsLibraryVersionAccepted(version), c.accepted) << c.text;
    }
}

TEST(LibraryVersionCheck, AMalformedTextFailsAndTheMessageShowsWhatWasCut)
{
    const struct
    {
        const char *text;
        const char *message;
    } cases[] = {
            {"4.4.2", "DLL is version 4.4.2, need version 4.4.3"},
            {"5.2", "DLL is version 5.2., need version 4.4.3"},
            {"5", "DLL is version 5.., need version 4.4.3"},
            {"", "DLL is version .., need version 4.4.3"},
            {"5.x.0", "DLL is version 5.x.0, need version 4.4.3"},
            {"5.2.0.1", "DLL is version 5.2.0.1, need version 4.4.3"},
            {"5..0", "DLL is version 5..0, need version 4.4.3"},
            {"5.2.-1", "DLL is version 5.2.-1, need version 4.4.3"},
            {"99999999999.0.0", "DLL is version 99999999999.0.0, need version 4.4.3"},
    };
    for (const auto &c : cases) {
        const LibraryVersion version = SplitLibraryVersion(c.text);
        EXPECT_FALSE(IsLibraryVersionAccepted(version)) << c.text;
        EXPECT_EQ(WrongVersionMessage(version), c.message) << c.text;
    }
}

TEST(LibraryVersionCheck, ThePartsAreCutAtTheFirstTwoPoints)
{
    const LibraryVersion version = SplitLibraryVersion("12.3.45");
    EXPECT_EQ(version.major, "12");
    EXPECT_EQ(version.minor, "3");
    EXPECT_EQ(version.patch, "45");
    EXPECT_EQ(version.majorNumber, 12u);
    EXPECT_EQ(version.minorNumber, 3u);
    EXPECT_EQ(version.patchNumber, 45u);
}

} // namespace
