// Whole files read into a buffer sized from their length: exact bytes at and around the sizes
// where the buffer's first guess changes, the size limit, files whose length says nothing (the
// system's generated files) and entries that are no regular file.

#include "platform/files.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class ReadWholeFileTest : public qktest::SessionTest
{
};

std::string patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

std::string_view asText(const platform::FileBytes &file)
{
    return {reinterpret_cast<const char *>(file.data.get()), file.size};
}

TEST_F(ReadWholeFileTest, GivesEveryByteOfFilesOfAnySize)
{
    for (const std::size_t size : {0, 1, 4095, 4096, 4097, 65536, 65537, 300001}) {
        SCOPED_TRACE(size);
        const std::string bytes = patterned(size);
        const auto path = writeFile("sized.bin", bytes);
        const std::optional<std::string> text = platform::readWholeFile(path);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, bytes);
        const std::optional<platform::FileBytes> file = platform::readWholeFileBytes(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(asText(*file), bytes);
        EXPECT_EQ(file->bytes().size(), size);
    }
}

TEST_F(ReadWholeFileTest, AFileLargerThanTheLimitIsRefused)
{
    const auto path = writeFile("limit.bin", patterned(5000));
    EXPECT_EQ(platform::readWholeFile(path, 5000), patterned(5000));
    EXPECT_FALSE(platform::readWholeFile(path, 4999));
    EXPECT_FALSE(platform::readWholeFile(path, 0));
    ASSERT_TRUE(platform::readWholeFileBytes(path, 5000));
    EXPECT_FALSE(platform::readWholeFileBytes(path, 4999));
    const auto empty = writeFile("empty.bin", "");
    EXPECT_EQ(platform::readWholeFile(empty, 0), "");
}

// The process's map lists every mapping on a line of its own, while its length reads as 0: the
// read goes on past its first guess, growing the buffer, and the size limit still holds.
TEST_F(ReadWholeFileTest, AFileWhoseLengthSaysNothingIsReadToItsEnd)
{
    // Pages of alternating protection are mappings of their own, so the map outgrows the
    // first buffers.
    const long page = ::sysconf(_SC_PAGESIZE);
    constexpr int Pages = 200;
    void *area = ::mmap(nullptr, page * Pages, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    for (int i = 0; i < Pages; i += 2)
        ASSERT_EQ(::mprotect(static_cast<char *>(area) + i * page, page, PROT_NONE), 0);

    const std::optional<std::string> map = platform::readWholeFile("/proc/self/maps");
    const std::optional<platform::FileBytes> mapBytes
            = platform::readWholeFileBytes("/proc/self/maps");
    ::munmap(area, page * Pages);
    ASSERT_TRUE(map);
    ASSERT_TRUE(mapBytes);
    for (const std::string_view text : {std::string_view(*map), asText(*mapBytes)}) {
        EXPECT_GE(std::count(text.begin(), text.end(), '\n'), Pages);
        EXPECT_NE(text.find("[stack]"), std::string_view::npos);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
    }
    EXPECT_FALSE(platform::readWholeFile("/proc/self/maps", 100));
    EXPECT_FALSE(platform::readWholeFileBytes("/proc/self/maps", 100));
}

TEST_F(ReadWholeFileTest, EntriesThatAreNoRegularFileAreRefused)
{
    writeFile("folder/inside.txt", "x");
    for (const std::filesystem::path &path :
         {workDir() / "folder", std::filesystem::path("/dev/null"), workDir() / "missing"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(platform::readWholeFile(path));
        EXPECT_FALSE(platform::readWholeFileBytes(path));
    }
}

} // namespace
