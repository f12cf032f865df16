/*
 * Checks the tables of a TrueType font and writes a smaller font file from them. Read is the only
 * way to get a font: it fixes the glyph count, the metrics count and the loca format, and the
 * other methods index by these without repeating its size checks. Subset first widens the set of
 * used glyphs through components, then rebuilds glyf, loca and hmtx, and last writes the table
 * directory and the checksums. Glyph ranges are checked only when a glyph is looked up, so one bad
 * loca entry does not reject the font.
 */
#include "printer/truetype_font.h"

#include "support/byte_order.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

// Big-endian reads that are only ever made inside the bytes: callers check the length first,
// and a read that would leave them gives 0.
std::uint16_t u16(std::string_view bytes, std::size_t at)
{
    // Compares by subtraction after checking at, since at + 2 could wrap around for a huge offset.
    if (at > bytes.size() || bytes.size() - at < 2)
        return 0;
    return qkbytes::readBE16(bytes, at);
}

std::int16_t i16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::int16_t>(u16(bytes, at));
}

std::uint32_t u32(std::string_view bytes, std::size_t at)
{
    return (std::uint32_t(u16(bytes, at)) << 16) | u16(bytes, at + 2);
}

void put16(std::string &out, std::uint16_t value)
{
    out.resize(out.size() + 2);
    qkbytes::writeBE16(out.data(), out.size() - 2, value);
}

void put32(std::string &out, std::uint32_t value)
{
    out.resize(out.size() + 4);
    qkbytes::writeBE32(out.data(), out.size() - 4, value);
}

// Overwrites four bytes that must already be there; unlike put32 it does not grow the string.
void set32(std::string &out, std::size_t at, std::uint32_t value)
{
    qkbytes::writeBE32(out.data(), at, value);
}

// Adds the bytes as big-endian words, modulo 2^32. A short tail counts as if padded with zeros, so
// a table gives the same sum before and after padding: 01 02 03 04 05 gives 0x01020304 +
// 0x05000000 = 0x06020304.
std::uint32_t checksum(std::string_view bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::uint8_t byte
                    = at + i < bytes.size() ? static_cast<std::uint8_t>(bytes[at + i]) : 0;
            word = (word << 8) | byte;
        }
        sum += word;
    }
    return sum;
}

// A name PDF can carry as it is: printable ASCII without the delimiters.
bool nameCharacter(char c)
{
    return c > ' ' && c < 127 && std::string_view("()<>[]{}/%#").find(c) == std::string_view::npos;
}

// Name id 6 from a Macintosh (single-byte) or a Windows (UTF-16, ASCII only) record.
std::string postScriptName(std::string_view name)
{
    if (name.size() < 6)
        return {};
    const std::size_t count = u16(name, 2);
    const std::size_t strings = u16(name, 4);
    for (std::size_t i = 0; i < count; ++i) {
        // Records of 12 bytes follow a 6-byte header, so record 2 starts at 30. The first record
        // that is cut off ends the search.
        const std::size_t record = 6 + 12 * i;
        if (record + 12 > name.size())
            break;
        const std::uint16_t platform = u16(name, record);
        if (u16(name, record + 6) != 6 || (platform != 1 && platform != 3))
            continue;
        const std::size_t length = u16(name, record + 8);
        // String offsets count from the start of the string storage, not from the start of the
        // table.
        const std::size_t offset = strings + u16(name, record + 10);
        if (offset > name.size() || name.size() - offset < length)
            continue;
        const std::string_view text = name.substr(offset, length);
        std::string result;
        // A Windows character takes two bytes, the high one of which must be 0. One unfit
        // character gives up the name altogether, without trying later records; only an empty
        // string moves on to the next.
        const std::size_t step = platform == 3 ? 2 : 1;
        for (std::size_t at = 0; at + step <= text.size(); at += step) {
            if (step == 2 && text[at] != 0)
                return {};
            const char c = text[at + step - 1];
            if (!nameCharacter(c))
                return {};
            result.push_back(c);
        }
        if (!result.empty())
            return result.substr(0, 63);
    }
    return {};
}

} // namespace

std::optional<QKTrueTypeFont> QKTrueTypeFont::Read(Tables tables)
{
    QKTrueTypeFont font;
    const std::string_view head = tables.head;
    const std::string_view hhea = tables.hhea;
    const std::string_view maxp = tables.maxp;
    // These sizes cover the fixed offsets read below, up to the locaFormat at 50 in head and the
    // metrics count at 34 in hhea.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6)
        return std::nullopt;
    font.m_unitsPerEm = u16(head, 18);
    const std::int16_t locaFormat = i16(head, 50);
    if (font.m_unitsPerEm < 16 || font.m_unitsPerEm > 16384
        || (locaFormat != 0 && locaFormat != 1))
        return std::nullopt;
    font.m_longLoca = locaFormat == 1;
    for (int i = 0; i < 4; ++i)
        font.m_box[i] = i16(head, 36 + 2 * i);
    font.m_ascender = i16(hhea, 4);
    font.m_descender = i16(hhea, 6);
    font.m_glyphCount = u16(maxp, 4);
    font.m_metricsCount = std::min(u16(hhea, 34), font.m_glyphCount);
    if (font.m_glyphCount == 0 || font.m_metricsCount == 0)
        return std::nullopt;
    // Only the four-byte entries are required here. The two-byte side bearings after them may be
    // missing, which is why Subset checks the length again before clearing one.
    if (tables.hmtx.size() < 4 * std::size_t(font.m_metricsCount))
        return std::nullopt;
    const std::size_t locaEntry = font.m_longLoca ? 4 : 2;
    // loca has one entry more than there are glyphs, as a glyph ends where the next starts: 100
    // glyphs with short offsets need 202 bytes.
    if (tables.loca.size() < locaEntry * (std::size_t(font.m_glyphCount) + 1))
        return std::nullopt;
    if (tables.post.size() >= 12)
        font.m_underlineThickness = i16(tables.post, 10);
    font.m_postScriptName = postScriptName(tables.name);
    // head, hhea and maxp are views into the strings moved here and must not be read after this.
    font.m_tables = std::move(tables);
    return font;
}

std::uint16_t QKTrueTypeFont::AdvanceWidth(std::uint32_t glyph) const
{
    if (glyph >= m_glyphCount)
        return 0;
    // Glyphs past the last full entry share its advance: with 3 metrics, glyph 7 reads entry 2, at
    // byte 8.
    const std::uint32_t entry = std::min<std::uint32_t>(glyph, m_metricsCount - 1u);
    return u16(m_tables.hmtx, 4 * std::size_t(entry));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>>
QKTrueTypeFont::glyphRange(std::uint32_t glyph) const
{
    if (glyph >= m_glyphCount)
        return std::nullopt;
    const std::string_view loca = m_tables.loca;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    if (m_longLoca) {
        start = u32(loca, 4 * std::size_t(glyph));
        end = u32(loca, 4 * std::size_t(glyph) + 4);
    } else {
        // Short offsets are stored halved, so a stored 50 means byte 100.
        start = 2u * u16(loca, 2 * std::size_t(glyph));
        end = 2u * u16(loca, 2 * std::size_t(glyph) + 2);
    }
    if (start > end || end > m_tables.glyf.size())
        return std::nullopt;
    return std::pair(start, end);
}

std::vector<std::uint16_t> QKTrueTypeFont::components(std::uint32_t glyph) const
{
    std::vector<std::uint16_t> found;
    const auto range = glyphRange(glyph);
    if (!range || range->second - range->first < 10)
        return found;
    const std::string_view data
            = std::string_view(m_tables.glyf).substr(range->first, range->second - range->first);
    // A negative contour count marks a composite glyph; its component records start after the
    // 10-byte glyph header.
    if (i16(data, 0) >= 0)
        return found;
    constexpr std::uint16_t WordArguments = 0x0001;
    constexpr std::uint16_t Scale = 0x0008;
    constexpr std::uint16_t MoreComponents = 0x0020;
    constexpr std::uint16_t XYScale = 0x0040;
    constexpr std::uint16_t TwoByTwo = 0x0080;
    std::size_t at = 10;
    // A record's length depends on its flags: 0x0029 means word arguments, one scale and another
    // record to follow, so 4 + 4 + 2 = 10 bytes, and the next record is at 20. Data that ends
    // early ends the list.
    while (at + 4 <= data.size()) {
        const std::uint16_t flags = u16(data, at);
        found.push_back(u16(data, at + 2));
        at += 4;
        at += (flags & WordArguments) ? 4 : 2;
        if (flags & Scale)
            at += 2;
        else if (flags & XYScale)
            at += 4;
        else if (flags & TwoByTwo)
            at += 8;
        if (!(flags & MoreComponents))
            break;
    }
    return found;
}

std::string QKTrueTypeFont::Subset(std::vector<bool> used) const
{
    // Brings the marks to exactly one per glyph, cutting extra ones. Glyph 0 exists because Read
    // refuses a font without glyphs.
    used.resize(m_glyphCount, false);
    used[0] = true;
    // Composite glyphs draw their components: those are kept too, however deep.
    std::vector<std::uint32_t> pending;
    for (std::uint32_t g = 0; g < m_glyphCount; ++g) {
        if (used[g])
            pending.push_back(g);
    }
    while (!pending.empty()) {
        const std::uint32_t glyph = pending.back();
        pending.pop_back();
        for (const std::uint16_t component : components(glyph)) {
            // Marking before queuing puts each glyph in the queue at most once, so composites that
            // refer to each other in a circle still come to an end.
            if (component < m_glyphCount && !used[component]) {
                used[component] = true;
                pending.push_back(component);
            }
        }
    }

    std::string glyf;
    std::string loca;
    std::string hmtx = m_tables.hmtx;
    for (std::uint32_t g = 0; g < m_glyphCount; ++g) {
        // Written before the glyph's bytes: a glyph that adds none starts where the next one does,
        // which is how loca says empty. A used glyph with an unusable range ends up empty in the
        // same way.
        put32(loca, static_cast<std::uint32_t>(glyf.size()));
        if (used[g]) {
            if (const auto range = glyphRange(g)) {
                glyf.append(m_tables.glyf, range->first, range->second - range->first);
                glyf.resize((glyf.size() + 3) & ~std::size_t(3), '\0');
            }
        } else if (g + 1 != m_metricsCount) {
            // The metrics of a glyph that is not there are not needed either; the last
            // advance is every later glyph's too.
            const std::size_t at = g < m_metricsCount
                    ? 4 * std::size_t(g)
                    : 4 * std::size_t(m_metricsCount) + 2 * std::size_t(g - m_metricsCount);
            // Entries are zeroed, not removed, because hhea is copied unchanged with its metrics
            // count. With 3 metrics, unused glyph 1 clears bytes 4 to 7, glyph 2 is left alone,
            // and glyph 5 clears two bytes at 12 + 4 = 16.
            const std::size_t length = g < m_metricsCount ? 4 : 2;
            if (at <= hmtx.size() && hmtx.size() - at >= length)
                std::fill_n(hmtx.begin() + std::ptrdiff_t(at), length, '\0');
        }
    }
    put32(loca, static_cast<std::uint32_t>(glyf.size()));

    std::string head = m_tables.head;
    // The field must be 0 while both the table's checksum and the whole file's are taken.
    set32(head, 8, 0); // checkSumAdjustment, set below
    head[50] = 0;
    head[51] = 1; // long offsets in loca

    // In tag order, as the table directory must be.
    const std::array<std::pair<const char *, const std::string *>, 9> all = {{
            {"cvt ", &m_tables.cvt},
            {"fpgm", &m_tables.fpgm},
            {"glyf", &glyf},
            {"head", &head},
            {"hhea", &m_tables.hhea},
            {"hmtx", &hmtx},
            {"loca", &loca},
            {"maxp", &m_tables.maxp},
            {"prep", &m_tables.prep},
    }};
    std::uint16_t count = 0;
    for (const auto &[tag, bytes] : all)
        count += !bytes->empty();
    // The directory's search fields need the largest power of two not above count: 9 tables give 8
    // and log2 3, hence 128, 3 and 144 - 128 = 16.
    std::uint16_t power = 1;
    std::uint16_t log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    std::string file;
    put32(file, 0x00010000);
    put16(file, count);
    put16(file, static_cast<std::uint16_t>(power * 16));
    put16(file, log2);
    put16(file, static_cast<std::uint16_t>(count * 16 - power * 16));
    std::size_t offset = 12 + 16 * std::size_t(count);
    std::size_t headOffset = 0;
    for (const auto &[tag, bytes] : all) {
        if (bytes->empty())
            continue;
        file.append(tag, 4);
        put32(file, checksum(*bytes));
        put32(file, static_cast<std::uint32_t>(offset));
        // The directory holds the real length, while the next offset moves on by the padded one.
        // The loop that appends the tables must keep the same order, skipping and padding, or the
        // offsets point at the wrong bytes.
        put32(file, static_cast<std::uint32_t>(bytes->size()));
        if (bytes == &head)
            headOffset = offset;
        offset += (bytes->size() + 3) & ~std::size_t(3);
    }
    for (const auto &[tag, bytes] : all) {
        if (bytes->empty())
            continue;
        file += *bytes;
        file.resize((file.size() + 3) & ~std::size_t(3), '\0');
    }
    // Makes the whole file sum to 0xB1B0AFBA. The directory entry for head keeps the checksum
    // taken with the field at 0.
    set32(file, headOffset + 8, 0xB1B0AFBAu - checksum(file));
    return file;
}
