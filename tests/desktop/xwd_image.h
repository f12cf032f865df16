/*
 * Turns the bytes of a screen dump into a grid of colours that tests can cut rectangles from and
 * compare. The file is read whole into memory, then decoded in one pass that checks the header
 * values before any pixel is allocated or read, so a caller gets a complete image or nothing.
 * Rectangles are bounds-checked once when cut out, and the resulting plain pixel lists can be
 * compared with == or saved as pictures.
 */
#pragma once

// The virtual display's screen as the X server keeps it in its frame buffer file (Xvfb -fbdir):
// an XWD image. The reader takes only what the server writes for a true-colour screen of 24 or
// 32 bits per pixel and refuses anything else, and it never reads past the bytes it was given.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace desktoptest {

// The right and bottom edges are exclusive: x 8 with width 90 covers columns 8 to 97.
struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb &) const = default;
};

class XwdImage
{
public:
    int width() const { return width_; }
    int height() const { return height_; }
    // Unchecked: x and y must lie inside the image, which region makes sure of before its loops.
    Rgb pixel(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

    // The pixels of a rectangle, row by row; empty when it does not lie inside the image.
    std::vector<Rgb> region(const Rect &rect) const
    {
        std::vector<Rgb> out;
        // Touching the edge is allowed: in an image 1280 wide, x 1270 with width 10 passes and
        // width 11 gives an empty result.
        if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0
            || rect.x + rect.width > width_ || rect.y + rect.height > height_)
            return out;
        out.reserve(std::size_t(rect.width) * rect.height);
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x)
                out.push_back(pixel(x, y));
        return out;
    }

    // Decodes an XWD image; why it was refused in *error otherwise.
    static std::optional<XwdImage> parse(const std::string &bytes, std::string *error = nullptr)
    {
        auto fail = [&](const char *why) -> std::optional<XwdImage> {
            if (error != nullptr)
                *error = why;
            return std::nullopt;
        };
        constexpr std::size_t FieldCount = 25;
        constexpr std::size_t FixedHeader = FieldCount * 4;
        constexpr std::uint32_t MaxSide = 16384;
        if (bytes.size() < FixedHeader)
            return fail("shorter than an XWD header");
        // The header is in the writer's byte order; its version field (7) tells which.
        auto field = [&](std::size_t index, bool bigEndian) {
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i) {
                // The cast stops bytes above 0x7F from being sign-extended into the value.
                const auto byte = std::uint8_t(bytes[index * 4 + (bigEndian ? i : 3 - i)]);
                value = (value << 8) | byte;
            }
            return value;
        };
        // Bytes 00 00 00 07 give 7 at the first try; 07 00 00 00 give 0x07000000 there and 7 only
        // when read in reverse.
        bool bigEndian = true;
        if (field(1, true) != 7) {
            bigEndian = false;
            if (field(1, false) != 7)
                return fail("not XWD version 7");
        }
        auto f = [&](std::size_t index) { return field(index, bigEndian); };
        const std::uint32_t headerSize = f(0);
        const std::uint32_t format = f(2);
        const std::uint32_t width = f(4);
        const std::uint32_t height = f(5);
        // The order of the bytes within a pixel, independent of the header's own order found
        // above.
        const std::uint32_t byteOrder = f(7);
        const std::uint32_t bitsPerPixel = f(11);
        const std::uint32_t bytesPerLine = f(12);
        const std::uint32_t visualClass = f(13);
        const std::uint32_t masks[3] = {f(14), f(15), f(16)};
        const std::uint32_t colours = f(19);
        if (headerSize < FixedHeader || headerSize > bytes.size())
            return fail("header size out of range");
        if (format != 2 || visualClass != 4) // ZPixmap, TrueColor
            return fail("not a true-colour ZPixmap");
        if (bitsPerPixel != 32 && bitsPerPixel != 24)
            return fail("not 24 or 32 bits per pixel");
        if (width == 0 || height == 0 || width > MaxSide || height > MaxSide)
            return fail("size out of range");
        const std::uint64_t bytesPerPixel = bitsPerPixel / 8;
        // Longer lines are fine, as they may be padded: 1366 pixels of 3 bytes take 4098 bytes,
        // perhaps stored as 4100.
        if (bytesPerLine < width * bytesPerPixel)
            return fail("lines shorter than their pixels");
        // The colour table, 12 bytes an entry, lies between header and pixels. The sums are made
        // in 64 bits so that large header values cannot wrap round and pass the size check.
        const std::uint64_t pixelStart = std::uint64_t(headerSize) + std::uint64_t(colours) * 12;
        if (pixelStart + std::uint64_t(bytesPerLine) * height > bytes.size())
            return fail("pixels cut short");
        int shifts[3];
        for (int c = 0; c < 3; ++c) {
            // Must come before the search below, which would find no set bit to stop at.
            if (masks[c] == 0)
                return fail("a colour mask is empty");
            int shift = 0;
            while (((masks[c] >> shift) & 1u) == 0)
                ++shift;
            // Mask 0x00FF0000 gives shift 16 and leaves 0xFF; a five-bit mask such as 0xF800
            // leaves 0x1F and is refused.
            if ((masks[c] >> shift) != 0xFFu)
                return fail("a colour mask is not eight bits");
            shifts[c] = shift;
        }

        XwdImage image;
        image.width_ = int(width);
        image.height_ = int(height);
        image.pixels_.resize(std::size_t(width) * height);
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::size_t line = pixelStart + std::size_t(y) * bytesPerLine;
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::size_t at = line + x * bytesPerPixel;
                std::uint32_t value = 0;
                // With the least significant byte first, 30 20 10 00 is read from its end and
                // becomes 0x00102030; a red shift of 16 then yields 0x10.
                for (std::uint64_t i = 0; i < bytesPerPixel; ++i) {
                    // byte_order 1 is most significant byte first.
                    const std::size_t from = byteOrder == 1 ? i : bytesPerPixel - 1 - i;
                    value = (value << 8) | std::uint8_t(bytes[at + from]);
                }
                image.pixels_[std::size_t(y) * width + x]
                        = Rgb {std::uint8_t(value >> shifts[0]), std::uint8_t(value >> shifts[1]),
                               std::uint8_t(value >> shifts[2])};
            }
        }
        return image;
    }

    static std::optional<XwdImage> load(const std::filesystem::path &path,
                                        std::string *error = nullptr)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            if (error != nullptr)
                *error = "cannot open " + path.string();
            return std::nullopt;
        }
        // The extra parentheses keep this from being parsed as a function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return parse(bytes, error);
    }

    // A binary PPM of a rectangle, kept beside a failing test to be looked at.
    static bool writePpm(const std::filesystem::path &path, const std::vector<Rgb> &pixels,
                         int width, int height)
    {
        // An empty region is refused here, before a file is created.
        if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * height)
            return false;
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width << ' ' << height << "\n255\n";
        for (const Rgb &p : pixels)
            out << char(p.r) << char(p.g) << char(p.b);
        return bool(out);
    }

private:
    int width_ = 0;
    int height_ = 0;
    // Row by row from the top, width_ * height_ entries.
    std::vector<Rgb> pixels_;
};

} // namespace desktoptest
