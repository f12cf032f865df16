/*
 * Checks with tables of paths how text is cut into drive, folder, name and extension, and how the
 * single-part functions treat separators. The work is on text alone, with Windows and Unix forms
 * side by side, and no file needs to exist.
 */
#include "support/path.h"

#include <gtest/gtest.h>

namespace {

TEST(Path, SplitPathTakesDriveFolderNameAndExtension)
{
    struct Case
    {
        const char *path;
        const char *drive;
        const char *dir;
        const char *name;
        const char *ext;
    };
    // The last dot decides, so "run.tar.gz" has the extension ".gz", but a dot in a folder such as
    // "Data.v2" does not count. A lone final dot is an extension of its own. A drive needs a
    // letter, so "1:" falls to the folder part.
    const Case cases[] = {
            {"C:\\Data\\run.QKD", "C:", "\\Data\\", "run", ".QKD"},
            {"C:\\Data\\run", "C:", "\\Data\\", "run", ""},
            {"c:/data/sub\\run.tar.gz", "c:", "/data/sub\\", "run.tar", ".gz"},
            {"/home/u/run.qkd", "", "/home/u/", "run", ".qkd"},
            {"run.QKD", "", "", "run", ".QKD"},
            {"C:run.QKD", "C:", "", "run", ".QKD"},
            {"\\Data.v2\\run", "", "\\Data.v2\\", "run", ""},
            {"C:\\Data\\", "C:", "\\Data\\", "", ""},
            {"run.", "", "", "run", "."},
            {"1:\\x", "", "1:\\", "x", ""},
            {"", "", "", "", ""},
    };
    for (const Case &c : cases) {
        const PathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.drive, c.drive) << c.path;
        EXPECT_EQ(parts.dir, c.dir) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.ext, c.ext) << c.path;
        // Joining must give back the input exactly, including mixed separators, so no part may
        // normalize or drop a character.
        EXPECT_EQ(JoinPath(parts), c.path);
    }
}

TEST(Path, DriveNameAndExtension)
{
    // The flag says whether the dot or colon is kept. A path without that part gives an empty text
    // either way, not a lone separator.
    EXPECT_EQ(PathExtension("C:\\Data\\run.QKD", true), ".QKD");
    EXPECT_EQ(PathExtension("C:\\Data\\run.QKD", false), "QKD");
    EXPECT_EQ(PathExtension("C:\\Data\\run", true), "");
    EXPECT_EQ(PathExtension("C:\\Data\\run", false), "");
    EXPECT_EQ(PathDrive("C:\\Data\\run.QKD", true), "C:");
    EXPECT_EQ(PathDrive("C:\\Data\\run.QKD", false), "C");
    EXPECT_EQ(PathDrive("/data/run.QKD", true), "");
    EXPECT_EQ(PathDrive("/data/run.QKD", false), "");
    EXPECT_EQ(PathName("C:\\Data\\run.QKD"), "run");
    EXPECT_EQ(PathNameExt("C:\\Data\\run.QKD"), "run.QKD");
    EXPECT_EQ(PathNameExt("/data/run"), "run");
}

TEST(Path, DriveDirDropsOnlyANonRootSeparator)
{
    struct Case
    {
        const char *path;
        const char *withSeparator;
        const char *without;
    };
    // The separator is dropped from "C:\Data\" but kept in "/" and "C:\", because "C:" alone means
    // the current folder of that drive and not its root. "C:x" has no separator to drop.
    const Case cases[] = {
            {"C:\\Data\\run.QKD", "C:\\Data\\", "C:\\Data"},
            {"C:\\Data\\run", "C:\\Data\\", "C:\\Data"},
            {"/data/sub/run.qkd", "/data/sub/", "/data/sub"},
            {"/x", "/", "/"},
            {"\\x", "\\", "\\"},
            {"C:\\x", "C:\\", "C:\\"},
            {"C:x", "C:", "C:"},
            {"run.QKD", "", ""},
            {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PathDriveDir(c.path, true), c.withSeparator) << c.path;
        EXPECT_EQ(PathDriveDir(c.path, false), c.without) << c.path;
    }
}

} // namespace
