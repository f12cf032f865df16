// qk_fuzz_seeds FOLDER: writes the fuzz targets' seed corpora into FOLDER/<target>/, from the
// test data generator (engine runs in the current and the older formats, their configuration
// records, QKD images) and from the interface library itself (the default channel order pages,
// a system log file with records). The corpora in fuzz/corpus/ were made by it
// (scripts/fuzz --seeds) and are kept small: a few short runs, not a campaign's output.

#include "fuzz/fuzz_support.h"

#include "support/byte_order.h"
#include "support/suite_file.h"
#include "support/test_group.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"
#include "tools/testdata/test_font.h"
#include "viewer/plot/chart/chart_settings_block.h"

#include "platform/files.h"
#include "platform/message_transport.h"
#include "support/registry_values.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Set by main from its argument before the first call of seed, which builds each path below it;
// until then it is empty and a seed would land under the current directory.
std::filesystem::path root;

// Writes one corpus file and makes the target's folder on the way. An existing file of the same
// name is replaced, so a second run refreshes the corpus, but files under names no longer used
// here stay. A file that cannot be opened ends the program with status 2; std::exit still runs the
// destructor of the static session, which removes its folder.
void seed(const std::string &target, const std::string &name, std::string_view bytes)
{
    const std::filesystem::path folder = root / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "qk_fuzz_seeds: cannot write " << (folder / name) << "\n";
        std::exit(2);
    }
}

// 22 comment lines of 240 bytes, the first few used.
std::string commentsBlock()
{
    std::string block(5280, '\0');
    const char *lines[] = {"Engine power run, speed sweep 1200 to 5600 rpm", "Fuel: 98 RON",
                           "Operator: fuzz seed"};
    // Each text replaces as many zeros as it has characters, so the block keeps its 5280 bytes and
    // every later line its place: the second text starts at 240, the third at 480. The zeros left
    // in a slot end its text.
    for (std::size_t i = 0; i < std::size(lines); ++i)
        block.replace(i * 240, std::strlen(lines[i]), lines[i]);
    return block;
}

// Wraps a generated run as a QKD image: its configuration record and raw lines come from the
// generator, the comments are the fixed block above. The channel order is given by the caller,
// since it comes from the loaded library and not from the generator.
std::string qkdOfRun(const qktestdata::TestData &run, const std::string &channelOrder,
                     const std::string &version = "1.10")
{
    qktestdata::QkdSections sections;
    sections.config = run.config;
    sections.comments = commentsBlock();
    sections.data = run.rawFile();
    sections.channelOrder = channelOrder;
    sections.version = version;
    return qktestdata::qkdImage(sections);
}

// A QKD file of the least that validates: a short configuration, the comments, a little data
// and the channel order.
std::string smallQkd(const std::string &channelOrder)
{
    std::string config(40, '\0');
    // The word at 8 holds 30, the offset at which the next line puts the name; the two numbers
    // have to change together.
    qkbytes::writeBE16(config.data(), 8, 30);
    config.replace(30, 8, "ENGINE1");
    qktestdata::QkdSections sections;
    sections.config = config;
    sections.comments = commentsBlock();
    sections.data = std::string(100, '\0');
    sections.channelOrder = channelOrder;
    return qktestdata::qkdImage(sections);
}

// Starts from a default TEST_GROUP record and changes only the channel order, one text, the
// version word and the length. The channel order must be exactly ChannelOrderSize bytes long: a
// shorter or longer one would shift everything behind it, and the offsets used afterwards would
// hit other fields.
std::string testGroupFile(const std::string &channelOrder, std::uint16_t version)
{
    TEST_GROUP group;
    std::string bytes(group.record().data(), group.record().size());
    bytes.replace(TEST_GROUP::ChannelOrderOffset, TEST_GROUP::ChannelOrderSize, channelOrder);
    // The length 8 is given because the text holds zero bytes: built from the bare literal it
    // would stop after "Torque", and six characters in place of eight would move the rest of the
    // record by two.
    bytes.replace(510, 8, std::string("Torque\0\0", 8));
    qkbytes::writeLE16(bytes.data(), 8, version);
    // The older versions are shorter records, so the full one is cut to the length that goes with
    // its version word: 3709 bytes for 100, 3722 for 101. Any other version keeps RecordSize.
    bytes.resize(version == 100 ? 3709 : version == 101 ? 3722 : TEST_GROUP::RecordSize);
    return bytes;
}

// Five bytes: the float as it lies in memory, then the number of decimals as one unsigned byte, so
// 255 is the largest count a seed can ask for.
std::string floatSeed(float value, std::uint8_t decimals)
{
    std::string bytes(5, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    bytes[4] = static_cast<char>(decimals);
    return bytes;
}

} // namespace

// Gathers what only the loaded library can give (channel order pages and the log before and after
// two messages), unloads it, and then writes the seeds target by target. It returns 1 for a wrong
// argument count and 3 when the library does not load or keeps no log.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: qk_fuzz_seeds FOLDER\n";
        return 1;
    }
    root = argv[1];

    // The library in a session of its own, its System folder set so that it keeps a log.
    const qkfuzz::Session &session = qkfuzz::Session::get();
    // The order matters: Session::get has already pointed QK_REGISTRY at the private store, so
    // this value goes there, and it has to be in place before the library loads on the next line.
    SetSuiteRegString("Paths\\Active", "System", session.work().string());
    // Owned here instead of taken from qkfuzz::library(), whose static holder would keep the
    // library loaded until exit; the full log can be read only after an unload in the middle of
    // main.
    auto qk = std::make_unique<MX610>();
    if (qk->GetHandle() == 0) {
        std::cerr << "qk_fuzz_seeds: the interface library did not load\n";
        return 3;
    }
    std::string pages(3090, '\0');
    qk->ReadChannelOrder(nullptr, pages.data());
    const std::filesystem::path log = session.work() / "ActiveLog.qkl";
    // Read before any message is logged, so this is the log as the load left it. A missing file
    // becomes an empty string and is caught by the check further down.
    const std::string emptyLog = platform::readWholeFile(log).value_or(std::string());
    qk->LogSystemMessage("Test started", 12, "qk_fuzz_seeds", "20260101120000");
    qk->LogSystemMessage("Limit 3 exceeded: Torque", 301, "Logger", nullptr);
    qk.reset(); // the detach writes what is queued
    const std::string fullLog = platform::readWholeFile(log).value_or(std::string());
    // Both failures show here: no log after the load, or a log that did not grow although two
    // messages were queued and the library was detached.
    if (emptyLog.empty() || fullLog.size() <= emptyLog.size()) {
        std::cerr << "qk_fuzz_seeds: the library kept no log\n";
        return 3;
    }

    auto run = [](std::uint16_t version, std::uint32_t lines, bool packed = false) {
        qktestdata::Options options;
        options.formatVersion = version;
        options.lineCount = lines;
        options.commentEvery = 3;
        options.packedStamps = packed;
        return qktestdata::generateEngineRun(options);
    };
    const qktestdata::TestData v50 = run(50, 5);
    const qktestdata::TestData v53 = run(53, 4, true);
    const qktestdata::TestData v30 = run(30, 4);
    const qktestdata::TestData v40 = run(40, 4);
    const qktestdata::TestData v45 = run(45, 4);

    seed("qkd_load", "v50.qkd", qkdOfRun(v50, pages));
    seed("qkd_load", "v53-packed.qkd", qkdOfRun(v53, pages));
    seed("qkd_load", "v30.qkd", qkdOfRun(v30, pages));
    seed("qkd_load", "v40.qkd", qkdOfRun(v40, pages));
    seed("qkd_load", "v45-1.00.qkd", qkdOfRun(v45, pages, "1.00"));

    // The QKD file model reads formats from 50 on; the older one is a refusal to start from.
    seed("qkd_handler", "v50.qkd", qkdOfRun(v50, pages));
    seed("qkd_handler", "v53-packed.qkd", qkdOfRun(v53, pages));
    seed("qkd_handler", "v45.qkd", qkdOfRun(v45, pages));

    // The smoothing post-process reads every format; the first byte is the smoothing amount.
    seed("post_process", "v50-n3.bin", std::string(1, '\x03') + qkdOfRun(v50, pages));
    seed("post_process", "v53-n2.bin", std::string(1, '\x02') + qkdOfRun(v53, pages));
    seed("post_process", "v40-n1.bin", std::string(1, '\x01') + qkdOfRun(v40, pages));
    seed("post_process", "v30-n100.bin", std::string(1, '\x64') + qkdOfRun(v30, pages));

    // The averaging takes two images: file 2's start line, the range's width in lines and
    // file 1's length (PC order) first. Lines 1 and 2 of these runs are data lines.
    const auto averagePair = [](std::uint8_t start, std::uint8_t width, const std::string &a,
                                const std::string &b) {
        // Six bytes in front of the images: start line at 0, width at 1, the first image's length
        // at 2 to 5, low byte first. For an image of 1000 bytes the length is E8 03 00 00. Without
        // it nothing would tell where the first image ends and the second begins.
        std::string head(6, '\0');
        head[0] = static_cast<char>(start);
        head[1] = static_cast<char>(width);
        qkbytes::writeLE32(head.data(), 2, static_cast<std::uint32_t>(a.size()));
        return head + a + b;
    };
    std::string v30Old = qkdOfRun(v30, pages, "1.00");
    v30Old.resize(v30Old.size() - pages.size()); // "1.00" files end with their lines
    seed("test_average", "v50-pair.bin",
         averagePair(0, 1, qkdOfRun(v50, pages), qkdOfRun(v50, pages)));
    seed("test_average", "v40-shifted.bin",
         averagePair(1, 0, qkdOfRun(v40, pages), qkdOfRun(v40, pages)));
    seed("test_average", "v30-1.00.bin", averagePair(0, 1, v30Old, qkdOfRun(v30, pages)));
    seed("test_average", "v50-v53.bin",
         averagePair(0, 1, qkdOfRun(v50, pages), qkdOfRun(v53, pages)));

    seed("config", "v50.cfa", v50.config);
    seed("config", "v40.cfa", v40.config);
    // A whole 8192-byte record (zeros behind the sum's bytes), so that inputs may grow to it.
    std::string full = v50.config;
    full.resize(8192, '\0');
    seed("config", "v50-8192.cfa", full);

    // Two pieces are filled with spaces to a 240-byte slot; the third, recognised by its final
    // "t", stays at 5 bytes. The text is 485 bytes long and so ends inside its third slot.
    std::string commentsText;
    for (const char *line : {"Engine power run\r\n", "Fuel: 98 RON\x1A", "short"}) {
        std::string piece(line);
        if (piece.back() != 't')
            piece.resize(240, ' ');
        commentsText += piece;
    }
    seed("comments", "comments.txt", commentsText);
    seed("comments", "small.qkd", smallQkd(pages));

    seed("channel_order", "v102.tgp", testGroupFile(pages, 102));
    seed("channel_order", "v100.tgp", testGroupFile(pages, 100));
    seed("channel_order", "small.qkd", smallQkd(pages));

    seed("test_group", "v102.tgp", testGroupFile(pages, 102));
    seed("test_group", "v101.tgp", testGroupFile(pages, 101));
    seed("test_group", "v100.tgp", testGroupFile(pages, 100));

    {
        SuiteFileHeader header;
        InitSuiteFileHeader(header, 1232, 0);
        header.id = 17;
        SetSuiteHeaderText(header.text1, "20260101120000");
        SetSuiteHeaderText(header.text2, "Bench2");
        // Each text is stored with its closing zero, and each offset is the sum of the lengths
        // before it: relative to the header's end the sections start at 0, 8 and 15. The entry
        // after the last section holds the end, 30.
        const std::string sections[] = {"Korvath", "Bench2", "Korvath Halvex"};
        std::string body;
        std::uint32_t offset = kSuiteFileHeaderSize;
        for (std::size_t i = 0; i < std::size(sections); ++i) {
            header.sectionOffsets[i] = offset;
            body += sections[i] + '\0';
            offset += static_cast<std::uint32_t>(sections[i].size() + 1);
        }
        header.sectionOffsets[std::size(sections)] = offset;
        std::string file = SerialiseSuiteFileHeader(header) + body;
        // Stamping comes last, as the size and checksum must describe the header with its final
        // offsets together with the body.
        StampSuiteFileImage(file);
        seed("suite_file", "named.cst", file);
    }
    seed("suite_file", "log.qkl", fullLog);

    // The limit is 0x50, 80 characters, and 2 picks "Engine" from the target's list. The two bytes
    // stand in a literal of their own because the "E" behind \x02 would be read as another hex
    // digit.
    seed("line_helpers", "crlf.txt",
         std::string("\x50\x02", 2) + "Engine power run\r\nSpeed sweep\r\n\r\nEnd");
    seed("line_helpers", "lf-long.txt",
         std::string("\x08\x03", 2) + "Torque 100\nPower 150 kW at 5600 rpm\n\n");
    // The length 2 keeps the leading zero byte, which would otherwise end the string at once. The
    // target takes that 0 as a limit of 1, so the reader hands out single characters; the 1 picks
    // "\n".
    seed("line_helpers", "mixed.txt", std::string("\x00\x01", 2) + "a\r\r\n\nb\rc\n");

    seed("file_summary", "small.qkd", smallQkd(pages));
    seed("file_summary", "notes.txt", "Bench notes\r\nCell 2\r\n");

    // This value is exact in a float (21 bits for the whole part, three for .875), so two decimals
    // meet a true tie. The next one is not: the float nearest 0.005 lies slightly below it.
    seed("number_text", "grouped", floatSeed(1234567.875f, 2));
    seed("number_text", "half-up", floatSeed(0.005f, 2));
    seed("number_text", "negative-zero", floatSeed(-0.001f, 2));
    seed("number_text", "largest", floatSeed(3.4028235e38f, 0));
    seed("number_text", "tiny-many-decimals", floatSeed(1.0e-30f, 255));
    // The nearest float is about 999.99951, just above the half, so rounding to three decimals
    // carries through every digit to 1000.000.
    seed("number_text", "carry", floatSeed(999.9995f, 3));

    seed("log_file", "records.qkl", fullLog);
    seed("log_file", "new.qkl", emptyLog);

    seed("print_holder_mark", "viewer", "holder.4242.123456789");
    seed("print_holder_mark", "no-start-time", "holder.17.0");
    seed("print_holder_mark", "copy", "Cell run.QKD");
    // Specification files: the test's configuration name (its length first), then the file.
    const auto specSeed = [](const std::string &testName, const std::string &fileName,
                             const std::string &tag, std::size_t size) {
        // The 23 floats from 28 on end exactly at 120, running from -4.0 to 29.0 in steps of 1.5.
        // A name starts at 19 and has nine bytes before the first float, so a nine-byte name
        // leaves no zero behind it. Size 119 cuts into the last float, 140 adds twenty "x".
        std::string record(120, '\0');
        record.replace(0, tag.size(), tag);
        qkbytes::writeLE16(record.data(), 8, 100);
        record.replace(19, fileName.size(), fileName);
        for (std::size_t i = 0; i < 23; ++i)
            qkbytes::writeLEFloat(record.data(), 28 + 4 * i, 1.5f * float(i) - 4.0f);
        record.resize(size, 'x');
        return std::string(1, static_cast<char>(testName.size())) + testName + record;
    };
    seed("spec_file", "fits", specSeed("ENGINE1", "engine1", "P117531", 120));
    seed("spec_file", "other-configuration", specSeed("ENGINE1", "CELL4", "P117531", 120));
    seed("spec_file", "nine-byte-name", specSeed("CELLNINE9", "CELLNINE9", "P117531", 140));
    seed("spec_file", "short", specSeed("ENGINE1", "ENGINE1", "P117531", 119));
    seed("spec_file", "wrong-tag", specSeed(" ENGINE1 ", "ENGINE1", "p117531", 120));
    seed("plot_prop", "whole",
         std::string("\x04\x03\x02\x01\x01\xFB\xFF\xFF\xFF\x01\x02\x03\x04\x05", 14));
    seed("plot_prop", "short", std::string("\x04\x03\x02\x01\x07\x01", 6));
    const auto chartBlock = [](const ChartLook &look) {
        const chartsettings::Block block = chartsettings::encode(look);
        return std::string(reinterpret_cast<const char *>(block.data()), block.size());
    };
    ChartLook chartLook;
    seed("chart_settings", "defaults", chartBlock(chartLook));
    chartLook.gridStyle = 3;
    chartLook.gridGrey = 220;
    chartLook.legendCorner = 2;
    chartLook.lineWidth = 10;
    seed("chart_settings", "changed", chartBlock(chartLook));
    std::string wild = chartBlock(chartLook);
    wild[8] = '\x7F'; // the grid style out of its range
    seed("chart_settings", "value-out-of-range", wild);
    // One byte less than BlockSize: the chart target aborts if a block of this length is ever
    // taken.
    seed("chart_settings", "short", chartBlock(chartLook).substr(0, 775));
    // The lengths of the two place texts come first, one byte each, so a text may have at most 255
    // characters. "120" and "80" give the bytes 3 and 2, then "12080", then the block.
    const auto notesSeed = [](std::string_view x, std::string_view y, std::string block) {
        return std::string(1, static_cast<char>(x.size())) + static_cast<char>(y.size())
                + std::string(x) + std::string(y) + block;
    };
    std::string notesBlock = "Full-load run.\r\nSecond line\r\n\r\n  ";
    notesBlock.resize(5280, '\0');
    // Puts bytes behind the zeros that end the notes, so the block holds more than its visible
    // text; replacing four by four keeps its length at 5280.
    notesBlock.replace(3000, 4, "TAIL");
    seed("plot_notes", "kept-place", notesSeed("120", "80", notesBlock));
    seed("plot_notes", "off-screen", notesSeed("90000", "-5000", "Short notes"));
    seed("plot_notes", "garbage-place", notesSeed("12abc", " 7 ", std::string(5280, 'x')));

    // Message packets as a sender and an answerer write them, and ones that are not packets.
    namespace transport = platform::transport;
    transport::Packet send;
    send.kind = transport::PacketKind::Send;
    send.sequence = 7;
    send.window = 0x12;
    send.message = 0x0400 + 2226;
    send.wParam = 3;
    send.lParam = -1;
    send.replyEndpoint = 0x21;
    seed("message_packet", "send", transport::encodePacket(send));
    transport::Packet reply;
    reply.kind = transport::PacketKind::Reply;
    reply.sequence = 7;
    reply.lParam = 42;
    reply.status = 1;
    seed("message_packet", "reply", transport::encodePacket(reply));
    // Copied from the send packet, so only the kind and the flags differ between the two seeds.
    transport::Packet pointer = send;
    pointer.kind = transport::PacketKind::Post;
    pointer.flags = transport::PointerFlag;
    seed("message_packet", "post-pointer", transport::encodePacket(pointer));
    std::string unknownKind = transport::encodePacket(send);
    unknownKind[4] = 9;
    seed("message_packet", "unknown-kind", unknownKind);
    seed("message_packet", "short", transport::encodePacket(send).substr(0, 35));
    seed("message_packet", "long", transport::encodePacket(send) + std::string(92, '\0'));
    // The printer's font reader: the five-glyph test font, with its last byte picking other
    // glyphs, and with short loca offsets.
    qktestdata::TestFont font = qktestdata::fiveGlyphFont();
    const std::string fontBytes = qktestdata::fontFile(font);
    seed("truetype_font", "five-glyphs.ttf", fontBytes);
    seed("truetype_font", "five-glyphs-pick.ttf", fontBytes + '\x05');
    // In a TrueType head table the word at 50 tells the form of the loca offsets, 0 meaning 16-bit
    // ones. It has to change together with loca, or a reader would take the table's entries at the
    // wrong width.
    qktestdata::putFontBE16(font.head, 50, 0);
    std::string shortLoca;
    for (std::size_t at = 0; at + 4 <= font.loca.size(); at += 4) {
        const std::uint32_t offset = qkbytes::readBE32(font.loca, at);
        // Short entries hold half the offset, so 100 is stored as 50; this needs even offsets
        // below 131072. Each entry is written at the string's present end and so extends it.
        qktestdata::putFontBE16(shortLoca, shortLoca.size(),
                                static_cast<std::uint16_t>(offset / 2));
    }
    font.loca = shortLoca;
    // The file is built again from the changed tables; fontBytes was made earlier and keeps the
    // offsets the test font came with.
    seed("truetype_font", "short-loca.ttf", qktestdata::fontFile(font));

    return 0;
}
