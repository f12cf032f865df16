// The screen file's reader: the pixels of a true-colour image in either byte order, and a
// refusal, never a read past the end, for anything cut short or of another kind.

#include "tests/desktop/xwd_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using desktoptest::Rect;
using desktoptest::Rgb;
using desktoptest::XwdImage;

constexpr int Width = 3;
constexpr int Height = 2;
constexpr int Colours = 2;
const std::string Name = "Xvfb screen";

void put32(std::string &out, std::uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out += char((value >> shift) & 0xFF);
    }
}

Rgb colourAt(int x, int y)
{
    return Rgb {std::uint8_t(10 + x), std::uint8_t(100 + y), std::uint8_t(200 + x + y)};
}

// An image as the server writes it: header, name, colour map, then lines padded to 16 bytes.
std::string image(bool bigEndian, std::uint32_t pixelByteOrder)
{
    const std::uint32_t headerSize = 100 + std::uint32_t(Name.size()) + 1;
    const std::uint32_t bytesPerLine = 16;
    const std::uint32_t fields[25] = {headerSize,
                                      7,
                                      2,
                                      24,
                                      Width,
                                      Height,
                                      0,
                                      pixelByteOrder,
                                      32,
                                      pixelByteOrder,
                                      32,
                                      32,
                                      bytesPerLine,
                                      4,
                                      0xFF0000,
                                      0xFF00,
                                      0xFF,
                                      8,
                                      256,
                                      Colours,
                                      Width,
                                      Height,
                                      0,
                                      0,
                                      0};
    std::string out;
    for (std::uint32_t f : fields)
        put32(out, f, bigEndian);
    out += Name;
    out += '\0';
    out.append(Colours * 12, '\x55');
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const Rgb c = colourAt(x, y);
            put32(out, (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b,
                  pixelByteOrder == 1);
        }
        out.append(bytesPerLine - Width * 4, '\x77');
    }
    return out;
}

TEST(XwdImage, ReadsTrueColourPixelsInEitherByteOrder)
{
    for (bool bigEndian : {true, false}) {
        for (std::uint32_t order : {0u, 1u}) {
            SCOPED_TRACE(std::to_string(bigEndian) + "/" + std::to_string(order));
            std::string error;
            const auto decoded = XwdImage::parse(image(bigEndian, order), &error);
            ASSERT_TRUE(decoded) << error;
            EXPECT_EQ(decoded->width(), Width);
            EXPECT_EQ(decoded->height(), Height);
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x)
                    EXPECT_EQ(decoded->pixel(x, y), colourAt(x, y)) << x << "," << y;
            const std::vector<Rgb> region = decoded->region(Rect {1, 1, 2, 1});
            EXPECT_EQ(region, (std::vector<Rgb> {colourAt(1, 1), colourAt(2, 1)}));
            EXPECT_TRUE(decoded->region(Rect {2, 0, 2, 1}).empty()) << "past the right edge";
        }
    }
}

TEST(XwdImage, RefusesWhatIsCutShortOrOfAnotherKind)
{
    const std::string whole = image(true, 0);
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(XwdImage::parse(whole.substr(0, size))) << "cut to " << size;

    auto withField = [&](int index, std::uint32_t value) {
        std::string bytes = whole;
        std::string field;
        put32(field, value, true);
        bytes.replace(std::size_t(index) * 4, 4, field);
        return bytes;
    };
    EXPECT_FALSE(XwdImage::parse(withField(1, 6))) << "another version";
    EXPECT_FALSE(XwdImage::parse(withField(2, 1))) << "not a ZPixmap";
    EXPECT_FALSE(XwdImage::parse(withField(13, 3))) << "a colour-mapped visual";
    EXPECT_FALSE(XwdImage::parse(withField(11, 16))) << "16 bits per pixel";
    EXPECT_FALSE(XwdImage::parse(withField(12, 8))) << "lines shorter than their pixels";
    EXPECT_FALSE(XwdImage::parse(withField(0, 99))) << "a header shorter than its fields";
    EXPECT_FALSE(XwdImage::parse(withField(0, 0xFFFFFFF0u))) << "a header past the end";
    EXPECT_FALSE(XwdImage::parse(withField(19, 0x40000000u))) << "a colour map past the end";
    EXPECT_FALSE(XwdImage::parse(withField(5, 0xFFFFFFFFu))) << "a height past the end";
    EXPECT_FALSE(XwdImage::parse(withField(14, 0))) << "an empty colour mask";
    EXPECT_FALSE(XwdImage::parse(withField(14, 0xFFF000))) << "a twelve-bit colour mask";
}

} // namespace
