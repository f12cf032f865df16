// Sending files: the calibration check against the controller's copy, the check of a
// configuration before it is sent, and the system without a controller (type 99).

#include "qklib/control_block.h"
#include "support/byte_order.h"
#include "tests/qklib/comms_fixture.h"
#include "tests/qklib/config_records.h"

#include "platform/shared_memory.h"
#include "support/registry_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using qklib::ControlBlock;

// Block offsets, which calibration() also writes into the head at 24 and 26, where a reader finds
// them.
constexpr std::size_t FirstBlock = 40;
constexpr std::size_t SecondBlock = 810;

// A well-formed calibration file: the head, a 760-byte block at 40 and a 1700-byte block at 810,
// with `filler` in every byte that belongs to neither.
std::string calibration(char filler = 0)
{
    // 810 + 1700 + 20 gives 2530 bytes. The filler stays visible in the unused head bytes, in the
    // gap from 800 to 809 and in the 20 bytes at the end.
    std::string bytes(SecondBlock + 1700 + 20, filler);
    qkbytes::writeBE32(bytes.data(), 0, 0x2510BFA0);
    qkbytes::writeBE32(bytes.data(), 4, 100);
    qkbytes::writeBE16(bytes.data(), 24, FirstBlock);
    qkbytes::writeBE16(bytes.data(), 26, SecondBlock);
    // The two blocks use different patterns, so a comparison that mixed them up or read at a wrong
    // offset would not match.
    for (std::size_t i = 0; i < 760; ++i)
        bytes[FirstBlock + i] = static_cast<char>(i * 7 % 251);
    for (std::size_t i = 0; i < 1700; ++i)
        bytes[SecondBlock + i] = static_cast<char>(i * 13 % 241);
    return bytes;
}

class FileTransferTest : public qktest::CommsTest
{
protected:
    void SetUp() override
    {
        CommsTest::SetUp();
        if (HasFatalFailure())
            return;
        sendFile_ = fn<std::int32_t(std::int32_t, const char *)>("QKSendFile");
    }

    // The request codes the stand-in received, in order.
    std::vector<std::string> codes() const
    {
        // Field 1 of a logged line is the code: "file 421 -1 kept=0 - 0" yields "421".
        std::vector<std::string> out;
        for (const std::string &line : requests())
            out.push_back(fields(line).at(1));
        return out;
    }

    // Creates the folder and registers it as "Temp". Tests that skip this call run without a place
    // for the fetched copy, which changes what sendFile_ does.
    std::filesystem::path tempFolder()
    {
        const std::filesystem::path folder = workDir() / "temp";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(SetSuiteRegString("Paths\\Active", "Temp", folder.string()));
        return folder;
    }

    std::int32_t (*sendFile_)(std::int32_t, const char *) = nullptr;
};

TEST_F(FileTransferTest, CalibrationAlreadyInstalledIsNotSentAgain)
{
    const std::string mine = calibration();
    std::string swapped = calibration();
    // Exchanges 21, which is 3 * 7, with 95, which is 100 * 13 % 241. A comparison by checksum
    // would take the files as equal; only one byte by byte tells them apart.
    std::swap(swapped[FirstBlock + 3], swapped[SecondBlock + 100]); // same byte sum
    ASSERT_NE(swapped[FirstBlock + 3], swapped[SecondBlock + 100]);
    std::string shortBlock = calibration();
    // The block now starts at 2530 - 1699 = 831 and would end at 2531, one byte past the file.
    qkbytes::writeBE16(shortBlock.data(), 26, static_cast<std::uint32_t>(shortBlock.size() - 1699));
    std::string wrongVersion = calibration();
    qkbytes::writeBE32(wrongVersion.data(), 4, 101);

    struct Case
    {
        const char *name;
        std::string controllerCopy; // what the controller hands back; empty: writes nothing
        bool installed;
    };
    const std::vector<Case> cases = {
            {"blocks equal, other bytes differ", calibration('x'), true},
            {"bytes exchanged between the blocks", swapped, false},
            {"controller's block runs past its file", shortBlock, false},
            {"controller's file has another version", wrongVersion, false},
            {"fetch writes nothing, a stale copy is left", "", false},
    };
    const std::filesystem::path path = writeFile("mine.cal", mine);
    const std::filesystem::path temp = tempFolder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        // The leftover would compare as equal, so the export must notice that this fetch delivered
        // nothing and send the file.
        if (c.controllerCopy.empty()) {
            // An earlier fetch left a copy that matches.
            std::filesystem::copy_file(path, temp / "tempcal.cal",
                                       std::filesystem::copy_options::overwrite_existing);
        } else {
            args = {"--file", "410=" + writeFile("controller.cal", c.controllerCopy).string()};
        }
        startComms(args);
        EXPECT_EQ(sendFile_(6, path.c_str()), 0);
        // 410 fetches the controller's copy and 418 sends ours, so a lone 410 means the two were
        // found equal. The call returns 0 either way.
        const std::vector<std::string> expected = c.installed
                ? std::vector<std::string> {"410"}
                : std::vector<std::string> {"410", "418"};
        EXPECT_EQ(codes(), expected);
        // The next round needs other arguments and a request list that starts empty.
        stopComms();
    }
}

TEST_F(FileTransferTest, CalibrationIsSentWhenItCannotBeCompared)
{
    // Without a "Temp" folder there is nowhere to fetch the controller's copy to.
    const std::filesystem::path path = writeFile("mine.cal", calibration());
    const std::filesystem::path copy = writeFile("controller.cal", calibration());
    startComms({"--file", "410=" + copy.string()});
    EXPECT_EQ(sendFile_(6, path.c_str()), 0);
    EXPECT_EQ(codes(), std::vector<std::string> {"418"});
    stopComms();

    // A file of our own that is not a calibration is never taken as installed.
    tempFolder();
    std::string broken = calibration();
    // At 1000 bytes the second block, from 810 to 2510, no longer fits. The list below lacks 410:
    // our own file is checked before anything is fetched.
    broken.resize(1000);
    const std::filesystem::path brokenPath = writeFile("broken.cal", broken);
    startComms({"--file", "410=" + copy.string()});
    EXPECT_EQ(sendFile_(6, brokenPath.c_str()), 0);
    EXPECT_EQ(codes(), std::vector<std::string> {"418"});
}

TEST_F(FileTransferTest, InstalledCalibrationWithTheQuestionFlagTakesTheDefaultNo)
{
    tempFolder();
    const std::filesystem::path path = writeFile("mine.cal", calibration());
    startComms({"--file", "410=" + writeFile("controller.cal", calibration()).string()});
    // Must follow startComms(), as the flag belongs to the running session. With it set, finding
    // the calibration installed leads to a question, and the answer no leaves the file unsent with
    // result 0.
    fn<std::uint8_t(std::int32_t)>("QKSetStatusFlag")(7);
    // No box sink is installed in the library, so the box answers with its default button.
    EXPECT_EQ(sendFile_(6, path.c_str()), 0);
    EXPECT_EQ(codes(), std::vector<std::string> {"410"});
}

TEST_F(FileTransferTest, InvalidConfigurationIsRefusedUnsent)
{
    const std::string valid = qktest::smallestConfigRecord();
    std::string badChecksum = valid;
    // Each bad record changes one thing in a valid one, so that a refusal can be traced to one
    // check: here the checksum at 2, then the magic at 0, then the length at 4.
    qkbytes::writeBE16(badChecksum.data(), 2, 256);
    std::string badMagic = valid;
    qkbytes::writeBE16(badMagic.data(), 0, 0x5679);
    std::string pastEnd = valid;
    qkbytes::writeBE16(pastEnd.data(), 4, 5);
    // Added zeros leave a byte sum as it was, so it is the size that has to be refused.
    std::string tooLong = valid + std::string(8192, '\0');

    startComms();
    struct Case
    {
        const char *name;
        std::string path;
        std::int32_t result;
    };
    const std::vector<Case> cases = {
            {"missing file", file("absent.cfg").string(), 6},
            {"wrong checksum", writeFile("sum.cfg", badChecksum).string(), 4},
            {"wrong magic", writeFile("magic.cfg", badMagic).string(), 4},
            {"length past the end of the file", writeFile("end.cfg", pastEnd).string(), 4},
            {"longer than a record", writeFile("long.cfg", tooLong).string(), 4},
    };
    const std::vector<std::uint8_t> before = controlBytes();
    for (const Case &c : cases)
        EXPECT_EQ(sendFile_(0, c.path.c_str()), c.result) << c.name;
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(controlBytes(), before) << "the live configuration state is untouched";
}

// A configuration record of `size` bytes with its name at 600; length and checksum filled in.
std::string namedConfiguration(const std::string &name, std::size_t size = 700)
{
    // The name must fit between 600 and the end; a longer one would make the record grow past the
    // length stored in it.
    std::string record(size, '\0');
    qkbytes::writeBE16(record.data(), 0, 0x5678);
    // The length leaves out the first four bytes, magic and checksum: a record of 700 stores 696.
    qkbytes::writeBE16(record.data(), 4, static_cast<std::uint32_t>(size - 4));
    qkbytes::writeBE16(record.data(), 8, 600);
    qkbytes::writeBE16(record.data(), 12, 0x0042);
    // The zeros behind the name serve as its terminator.
    record.replace(600, name.size(), name);
    // The sum starts at 4, behind its own field, and is taken last because length, name offset and
    // name all count. Its low 16 bits are stored.
    std::uint32_t sum = 0;
    for (std::size_t i = 4; i < size; ++i)
        sum += static_cast<std::uint8_t>(record[i]);
    qkbytes::writeBE16(record.data(), 2, sum & 0xFFFF);
    return record;
}

TEST_F(FileTransferTest, ValidConfigurationIsSentThenLoadedAsTheLiveOne)
{
    auto name = fn<char *(std::int32_t, std::int32_t)>("QKGetConfigFilename");
    const std::string path = writeFile("engine.cfa", namedConfiguration("ENGINE01")).string();
    startComms();
    // No configuration is loaded yet, so the name found later must come from this send.
    ASSERT_EQ(name(0, 0), nullptr);
    EXPECT_EQ(sendFile_(0, path.c_str()), 0);
    // The controller's record is fetched to compare with, then the file goes out.
    EXPECT_EQ(codes(), (std::vector<std::string> {"13", "412"}));
    // State 1 marks a loaded live configuration.
    EXPECT_EQ(controlBytes().at(ControlBlock::ConfigStateOffset), 1);
    ASSERT_NE(name(0, 0), nullptr);
    EXPECT_EQ(std::string(name(0, 0)), "ENGINE01");
}

TEST_F(FileTransferTest, FailedSendLeavesTheLiveConfigurationAsItWas)
{
    auto name = fn<char *(std::int32_t, std::int32_t)>("QKGetConfigFilename");
    auto load = fn<std::int32_t(const char *, std::int32_t, std::int32_t)>("QKLoadConfig");
    const std::string old = writeFile("old.cfa", namedConfiguration("OLDCFG")).string();
    const std::string path = writeFile("new.cfa", namedConfiguration("NEWCFG")).string();
    // Loaded before the link is up, so there is an old configuration that a failed send could
    // damage.
    ASSERT_EQ(load(old.c_str(), 0, 0), 0);
    startComms({"--answer", "412=3"});
    // The answer to 412 is returned unchanged, and the new file must not be loaded, as the
    // controller did not take it.
    EXPECT_EQ(sendFile_(0, path.c_str()), 3);
    EXPECT_EQ(controlBytes().at(ControlBlock::ConfigStateOffset), 1);
    ASSERT_NE(name(0, 0), nullptr);
    EXPECT_EQ(std::string(name(0, 0)), "OLDCFG");
}

TEST_F(FileTransferTest, WithoutControllerAValidConfigurationIsLoadedUnsent)
{
    auto name = fn<char *(std::int32_t, std::int32_t)>("QKGetConfigFilename");
    const std::string path = writeFile("engine.cfa", namedConfiguration("TYPE99")).string();
    startComms({"--system-type", "99"});
    EXPECT_EQ(sendFile_(0, path.c_str()), 0);
    EXPECT_TRUE(requests().empty());
    ASSERT_NE(name(0, 0), nullptr);
    EXPECT_EQ(std::string(name(0, 0)), "TYPE99");
}

TEST_F(FileTransferTest, WithoutControllerFileNamesGoIntoTheLiveFrame)
{
    startComms({"--system-type", "99"});
    ASSERT_EQ(fn<std::int32_t()>("QKGetSystemType")(), ControlBlock::SystemTypeNoController);
    auto frameSegment = platform::SharedMemory::openExisting("QKCurrentDataBuff");
    ASSERT_TRUE(frameSegment);
    std::uint8_t *frame = frameSegment->data();
    // Marks the bytes bordering the three name fields: 419 to 429, 434 to 443 and 620 to 629. A
    // name written one byte too long would overwrite a mark.
    for (std::size_t neighbour : {418u, 430u, 444u, 630u})
        frame[neighbour] = 0xAA;

    // Type 8 is refused with 10 even here, where nothing would be sent.
    EXPECT_EQ(sendFile_(8, "/x/name.dat"), 10) << "the type is checked first";
    EXPECT_EQ(sendFile_(6, "/x/cal.cal"), 0) << "nothing to check against";
    // Folder and extension are dropped, with either kind of slash. The field of 10 keeps nine
    // characters and a zero: "LongFileName12" becomes "LongFileN". The field of 11 for type 4
    // keeps ten.
    EXPECT_EQ(sendFile_(9, "C:\\Data\\LongFileName12.QKD"), 0);
    EXPECT_EQ(sendFile_(4, "/tests/ABCDEFGHIJKLMNOP.tst"), 0);
    EXPECT_EQ(sendFile_(5, "limits.lim"), 0);
    EXPECT_TRUE(requests().empty());

    // Takes the full width, zeros included, so leftovers behind a short name such as "limits"
    // would show.
    auto field = [&](std::size_t offset, std::size_t width) {
        return std::string(reinterpret_cast<const char *>(frame + offset), width);
    };
    EXPECT_EQ(field(434, 10), std::string("LongFileN\0", 10));
    EXPECT_EQ(field(419, 11), std::string("ABCDEFGHIJ\0", 11));
    EXPECT_EQ(field(620, 10), std::string("limits\0\0\0\0", 10));
    for (std::size_t neighbour : {418u, 430u, 444u, 630u})
        EXPECT_EQ(frame[neighbour], 0xAA) << neighbour;
}

} // namespace
