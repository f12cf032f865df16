/*
 * Checks the conversion of Windows-1252 bytes to UTF-16, first against chosen characters and then
 * over all 256 byte values for collisions.
 */
#include "platform/qt/windows1252.h"

#include <gtest/gtest.h>

#include <QSet>

#include <string>

namespace {

using platform::qt::fromWindows1252;

TEST(Windows1252Test, BytesBecomeTheCodePageCharacters)
{
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in the code page and are expected to keep
    // their own number.
    struct Case
    {
        unsigned char byte;
        char16_t character;
    } cases[] = {
            {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, // euro sign
            {0x81, 0x0081}, {0x84, 0x201E}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
            {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
            {0xB0, 0x00B0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case &c : cases) {
        const QString text = fromWindows1252(std::string(1, static_cast<char>(c.byte)));
        ASSERT_EQ(text.size(), 1) << int(c.byte);
        EXPECT_EQ(text.at(0).unicode(), c.character) << std::hex << int(c.byte);
    }
}

TEST(Windows1252Test, EveryByteKeepsItsOwnCharacter)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    const QString text = fromWindows1252(all);
    ASSERT_EQ(text.size(), 256); // the zero byte included
    // A set drops duplicates: if those five bytes all became U+FFFD, only 252 entries would
    // remain.
    QSet<QChar> distinct(text.begin(), text.end());
    EXPECT_EQ(distinct.size(), 256) << "two bytes would show the same";
}

} // namespace
