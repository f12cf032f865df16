// The stand-in communications program that tests start in place of the suite's own: it loads
// the interface library by name, registers its window as program 1, sets the link status, and
// answers the request messages as a communications program does, writing down each one so that
// a test can check what the library sent.
//
//   qk_stand_in_comms --record FILE [--status N] [--system-type N]
//                     [--answer CODE=VALUE]... [--busy CODE]... [--transfer-answer KIND=VALUE]...
//                     [--file CODE=PATH]... [--config FILE] [--header FILE] [--frame FILE]
//                     [--transfer FILE] [--recorded FILE] [--short-transfer KIND=BYTES]...
//                     [--memory FILE] [--lifetime MS]
//
// Requests answer 0 unless the script says otherwise (--busy CODE answers 2). --file CODE=PATH
// copies PATH to the path of each request CODE (the controller's file written to disk);
// --config and --header are written into the shared segments for transfer kinds 13 and 1,
// --transfer becomes the mapping "QKTransferFile<instance>" for kinds 0 and 15 (its bytes as
// they are, size word included) until the done message; --frame is written as the live frame
// once at start; --memory fills the area named by a receive-memory request. Memory requests
// take their answer from --answer under their message number (3259 for transmit-memory).
//
// --recorded FILE plays the controller's recorded-data memory instead of --transfer: a raw
// recorded-data file (the header of its version's size in the controller's order, then the
// lines). The controller holds N of its lines: the live frame's word at 396 (PC order) once the
// control block says a frame was converted, else the file's own count at 755; never more than
// the file has. A test changes N by writing a live frame. Transfer kind 0 serves the size word,
// the header with N at 755 and lines 1 to N. Request 201 with subcommand 14 (record: length 7,
// 14, line number - 1 big-endian) puts the cursor on that line; each transfer of kind 15 then
// serves the line at the cursor and moves it on, and answers 3 with nothing once the cursor is
// beyond N. --short-transfer KIND=BYTES makes the size word of that kind's blocks BYTES smaller
// than what the mapping holds, for the reader's bound checks. --transfer-answer still decides
// the answer first; a kind that does not answer 0 serves nothing.
//
// The record file gets "started <window>" and then one line per message:
//   link|file <code> <slot> kept=<n> <record hex> <answer>      (record "-" without a slot)
//   transfer <kind> <parameter> <answer>      (the answer given, also 3 for a line not held)
//   done <instance>
//   receive-memory <id> <slot> <name record hex> <answer>
//   transmit-memory <id> <slot> <name record hex> <data hex> <answer>
//   ready
//   configure
// The program ends on WM_CLOSE or WM_QUIT, or once the lifetime (60 s unless given) is over.

#include "qklib/control_block.h"
#include "qklib/peer_messages.h"

#include "tests/peers/peer_text.h"

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/registered_message.h"
#include "platform/shared_memory.h"
#include "platform/window.h"
#include "support/byte_order.h"
#include "support/data_header.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t SlotSize = 2560;
constexpr std::int32_t RecordedLineRequest = 201;
constexpr std::uint8_t RecordedLineSubcommand = 14;
constexpr std::int32_t TransferFailed = 3;

struct Options
{
    std::string recordFile;
    std::int32_t status = qklib::ControlBlock::LinkUp;
    std::optional<std::int32_t> systemType;
    std::map<std::int32_t, std::int32_t> answers;
    std::map<std::int32_t, std::int32_t> transferAnswers;
    std::map<std::int32_t, std::string> files;
    std::string config;
    std::string header;
    std::string frame;
    std::string transfer;
    std::string recorded;
    std::map<std::int32_t, std::uint32_t> shortTransfers;
    std::string memory;
    std::uint32_t lifetimeMs = 60000;
};

bool parsePair(std::string_view text, std::int32_t &key, std::string &value)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    const auto number = qkpeer::parseNumber<std::int32_t>(text.substr(0, equals));
    if (!number)
        return false;
    key = *number;
    value = text.substr(equals + 1);
    return true;
}

std::optional<Options> parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string_view value = argv[++i];
        std::int32_t key = 0;
        std::string text;
        if (name == "--record") {
            options.recordFile = value;
        } else if (name == "--status" || name == "--system-type" || name == "--busy"
                   || name == "--lifetime") {
            const auto number = qkpeer::parseNumber<std::int32_t>(value);
            if (!number)
                return std::nullopt;
            if (name == "--status")
                options.status = *number;
            else if (name == "--system-type")
                options.systemType = *number;
            else if (name == "--busy")
                options.answers[*number] = 2;
            else
                options.lifetimeMs = static_cast<std::uint32_t>(*number);
        } else if (name == "--answer" || name == "--transfer-answer" || name == "--file"
                   || name == "--short-transfer") {
            if (!parsePair(value, key, text))
                return std::nullopt;
            if (name == "--file") {
                options.files[key] = text;
                continue;
            }
            const auto answer = qkpeer::parseNumber<std::int32_t>(text);
            if (!answer)
                return std::nullopt;
            if (name == "--short-transfer")
                options.shortTransfers[key] = static_cast<std::uint32_t>(*answer);
            else
                (name == "--answer" ? options.answers : options.transferAnswers)[key] = *answer;
        } else if (name == "--config") {
            options.config = value;
        } else if (name == "--header") {
            options.header = value;
        } else if (name == "--frame") {
            options.frame = value;
        } else if (name == "--transfer") {
            options.transfer = value;
        } else if (name == "--recorded") {
            options.recorded = value;
        } else if (name == "--memory") {
            options.memory = value;
        } else {
            return std::nullopt;
        }
    }
    if (options.recordFile.empty())
        return std::nullopt;
    return options;
}

std::string fileBytes(const std::string &path)
{
    if (path.empty())
        return {};
    return platform::readWholeFile(path).value_or(std::string());
}

// The interface library's exports that a communications program uses.
struct Library
{
    platform::DynamicLibrary library;
    std::int32_t (*initMx610)(std::uint32_t, std::int32_t, std::int32_t) = nullptr;
    std::int32_t (*unInitMx610)(std::uint32_t) = nullptr;
    void (*setCommStatus)(std::int32_t) = nullptr;
    void (*setSystemType)(std::uint32_t, std::int32_t) = nullptr;
    std::int32_t (*readInternalData)(std::int32_t, char *, std::int32_t) = nullptr;
    void (*writeSharedData)(std::int32_t, const char *, std::int32_t) = nullptr;

    bool load()
    {
        std::string error;
        library = platform::loadLibrary("QKLIB32.DLL", &error);
        if (!library.isLoaded()) {
            std::fprintf(stderr, "qk_stand_in_comms: %s\n", error.c_str());
            return false;
        }
        using Init = decltype(initMx610);
        using UnInit = decltype(unInitMx610);
        using SetStatus = decltype(setCommStatus);
        using SetType = decltype(setSystemType);
        using Read = decltype(readInternalData);
        using Write = decltype(writeSharedData);
        initMx610 = library.function<Init>("QKInitMx610");
        unInitMx610 = library.function<UnInit>("QKUnInitMx610");
        setCommStatus = library.function<SetStatus>("QKSetCommStatus");
        setSystemType = library.function<SetType>("QKSetSystemType");
        readInternalData = library.function<Read>("QKReadInternalData");
        writeSharedData = library.function<Write>("QKWriteSharedData");
        return initMx610 && unInitMx610 && setCommStatus && setSystemType && readInternalData
                && writeSharedData;
    }

    void writeShared(std::int32_t kind, const std::string &bytes)
    {
        if (!bytes.empty())
            writeSharedData(kind, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
};

// The controller's memory of recorded data, played from a raw recorded-data file. The file is
// the test's own, but it is still read only within its real length: a header cut short leaves
// no lines, and a last line cut short is not a line.
class RecordedMemory
{
public:
    explicit RecordedMemory(std::string file)
        : file_(std::move(file))
    {
        const std::uint16_t version
                = file_.size() >= VersionOffset + 2 ? qkbytes::readBE16(file_, VersionOffset) : 0;
        headerSize_ = std::min(DataHeaderSize(version & 0x7FFF), file_.size());
        if (file_.size() >= LineSizeOffset + 2)
            lineSize_ = qkbytes::readLE16(file_, LineSizeOffset);
        if (lineSize_ == 0)
            lineSize_ = DefaultLineSize;
        fileLines_ = (file_.size() - headerSize_) / lineSize_;
        if (file_.size() >= CountOffset + 2)
            fileCount_ = qkbytes::readBE16(file_, CountOffset);
    }

    // The lines the controller holds now.
    std::uint32_t held() const
    {
        std::uint32_t count = fileCount_;
        if (auto control = platform::SharedMemory::openExisting("QKGlobalDllData")) {
            const qklib::ControlBlock block(control->bytes());
            auto frame = platform::SharedMemory::openExisting("QKCurrentDataBuff");
            if (block.isValid() && block.frameConverted() == 1 && frame
                && frame->size() >= FrameCountOffset + 2) {
                const std::string_view bytes(reinterpret_cast<const char *>(frame->data()),
                                             frame->size());
                count = qkbytes::readLE16(bytes, FrameCountOffset);
            }
        }
        return static_cast<std::uint32_t>(std::min<std::size_t>(count, fileLines_));
    }

    // Transfer kind 0 without its size word: the header with the count held, then the lines.
    std::string recordedData() const
    {
        const std::uint32_t count = held();
        std::string out = file_.substr(0, headerSize_);
        if (out.size() >= CountOffset + 2)
            qkbytes::writeBE16(out.data(), CountOffset, static_cast<std::uint16_t>(count));
        out.append(file_, headerSize_, std::size_t(count) * lineSize_);
        return out;
    }

    // Line n (from 1) while the controller holds it.
    std::optional<std::string> line(std::uint32_t n) const
    {
        if (n < 1 || n > held())
            return std::nullopt;
        return file_.substr(headerSize_ + std::size_t(n - 1) * lineSize_, lineSize_);
    }

private:
    static constexpr std::size_t CountOffset = 755;
    static constexpr std::size_t VersionOffset = 757;
    static constexpr std::size_t LineSizeOffset = 770;
    static constexpr std::size_t FrameCountOffset = 396;
    static constexpr std::uint16_t DefaultLineSize = 174;

    std::string file_;
    std::size_t headerSize_ = 0;
    std::size_t lineSize_ = 0;
    std::size_t fileLines_ = 0;
    std::uint16_t fileCount_ = 0;
};

// A slot as the communications program reads it: the request record up to its length word,
// never beyond what the read handed over. `kept` is the size the writer gave the slot.
struct SlotRecord
{
    std::uint32_t kept = 0;
    std::string bytes;
};

class Comms
{
public:
    Comms(const Options &options, Library &library, std::ofstream &record,
          std::optional<RecordedMemory> recorded)
        : options_(options)
        , library_(library)
        , record_(record)
        , recorded_(std::move(recorded))
    { }

    std::int32_t handle(const platform::Message &m)
    {
        using namespace qklib;
        if (m.message == LinkRequestMessage || m.message == FileRequestMessage)
            return request(m);
        if (m.message == TransferRequestMessage)
            return transfer(m);
        if (m.message == TransferDoneMessage) {
            write("done " + std::to_string(m.wParam));
            mapping_.reset();
            return 0;
        }
        if (m.message == ReceiveMemoryMessage)
            return receiveMemory(m);
        if (m.message == TransmitMemoryMessage)
            return transmitMemory(m);
        if (m.message == RecordedDataReadyMessage) {
            write("ready");
            return 0;
        }
        if (m.message == platform::WM_COMMAND && configureMessage_ != 0
            && m.wParam == configureMessage_) {
            write("configure");
            return 0;
        }
        if (m.message == platform::WM_CLOSE)
            platform::postQuitMessage(0);
        return 0;
    }

    void setConfigureMessage(std::uint32_t number) { configureMessage_ = number; }

private:
    void write(const std::string &line) { record_ << line << std::endl; }

    std::optional<SlotRecord> readSlot(std::int32_t slot)
    {
        if (slot < 0 || slot >= qklib::ControlBlock::TxSlotCount)
            return std::nullopt;
        SlotRecord out;
        if (auto control = platform::SharedMemory::openExisting("QKGlobalDllData")) {
            out.kept = qklib::ControlBlock(control->bytes())
                               .slotSize(static_cast<std::uint32_t>(slot));
        }
        std::string buffer(SlotSize, '\0');
        if (library_.readInternalData(slot, buffer.data(), static_cast<std::int32_t>(SlotSize))
            != 0)
            return std::nullopt;
        const std::size_t delivered = std::min<std::size_t>(out.kept, SlotSize);
        const std::size_t length = std::min<std::size_t>(qkbytes::readLE32(buffer, 0), delivered);
        out.bytes = buffer.substr(0, length);
        return out;
    }

    // The text of a request record: after the length word and, for codes 440 and 441, the two
    // bytes of the caller; up to its terminator.
    static std::string recordText(const SlotRecord &slot, std::int32_t code)
    {
        const std::size_t start = (code == 440 || code == 441) ? 6 : 4;
        if (slot.bytes.size() <= start)
            return {};
        const std::string text = slot.bytes.substr(start);
        return text.substr(0, text.find('\0'));
    }

    std::int32_t request(const platform::Message &m)
    {
        const auto code = static_cast<std::int32_t>(m.wParam);
        const std::optional<SlotRecord> slot = readSlot(m.lParam);
        const auto answer = options_.answers.find(code);
        const std::int32_t result = answer == options_.answers.end() ? 0 : answer->second;
        if (result == 0 && slot && code == RecordedLineRequest)
            placeCursor(slot->bytes);
        if (result == 0 && slot) {
            if (const auto file = options_.files.find(code); file != options_.files.end()) {
                platform::copyFile(file->second, platform::nativePath(recordText(*slot, code)),
                                   false);
            }
        }
        write(std::string(m.message == qklib::FileRequestMessage ? "file " : "link ")
              + std::to_string(code) + " " + std::to_string(m.lParam)
              + " kept=" + std::to_string(slot ? slot->kept : 0) + " "
              + qkpeer::hexBytes(slot ? slot->bytes : "") + " " + std::to_string(result));
        return result;
    }

    // Request 201 with subcommand 14 asks for a recorded line: the line number - 1 follows
    // big-endian behind the length word and the subcommand.
    void placeCursor(std::string_view record)
    {
        if (record.size() >= 7 && static_cast<std::uint8_t>(record[4]) == RecordedLineSubcommand)
            cursor_ = std::uint32_t(qkbytes::readBE16(record, 5)) + 1;
    }

    std::int32_t transfer(const platform::Message &m)
    {
        const auto kind = static_cast<std::int32_t>(m.wParam);
        const auto answer = options_.transferAnswers.find(kind);
        std::int32_t result = answer == options_.transferAnswers.end() ? 0 : answer->second;
        if (result == 0) {
            if (kind == 13)
                library_.writeShared(13, fileBytes(options_.config));
            else if (kind == 1)
                library_.writeShared(1, fileBytes(options_.header));
            else if ((kind == 0 || kind == 15) && recorded_)
                result = serveRecorded(kind, m.lParam);
            else if (kind == 0 || kind == 15)
                makeTransferMapping(m.lParam, fileBytes(options_.transfer));
        }
        write("transfer " + std::to_string(kind) + " " + std::to_string(m.lParam) + " "
              + std::to_string(result));
        return result;
    }

    std::int32_t serveRecorded(std::int32_t kind, std::int32_t instance)
    {
        std::optional<std::string> body;
        if (kind == 0) {
            body = recorded_->recordedData();
        } else if ((body = recorded_->line(cursor_))) {
            ++cursor_;
        }
        if (!body) {
            mapping_.reset();
            return TransferFailed;
        }
        // The size word counts the whole block, itself included.
        const std::size_t whole = 4 + body->size();
        const auto cut = options_.shortTransfers.find(kind);
        const std::size_t shortBy = cut == options_.shortTransfers.end() ? 0 : cut->second;
        std::string block(4, '\0');
        qkbytes::writeLE32(block.data(), 0,
                           static_cast<std::uint32_t>(whole > shortBy ? whole - shortBy : 0));
        block += *body;
        makeTransferMapping(instance, block);
        return 0;
    }

    void makeTransferMapping(std::int32_t instance, const std::string &bytes)
    {
        mapping_.reset();
        if (bytes.empty())
            return;
        mapping_ = platform::SharedMemory::createOrOpen(
                "QKTransferFile" + std::to_string(instance), bytes.size());
        if (mapping_)
            std::copy(bytes.begin(), bytes.end(), mapping_->data());
    }

    std::int32_t receiveMemory(const platform::Message &m)
    {
        const std::optional<SlotRecord> slot = readSlot(m.lParam);
        const std::string name = slot ? recordText(*slot, 0) : std::string();
        const std::string data = fileBytes(options_.memory);
        if (!name.empty() && !data.empty()) {
            if (auto area = platform::SharedMemory::openExisting(name))
                std::copy_n(data.begin(), std::min(data.size(), area->size()), area->data());
        }
        const std::int32_t result = answerFor(m.message);
        write("receive-memory " + std::to_string(static_cast<std::int32_t>(m.wParam)) + " "
              + std::to_string(m.lParam) + " " + qkpeer::hexBytes(slot ? slot->bytes : "") + " "
              + std::to_string(result));
        return result;
    }

    std::int32_t transmitMemory(const platform::Message &m)
    {
        const std::optional<SlotRecord> slot = readSlot(m.lParam);
        const std::string name = slot ? recordText(*slot, 0) : std::string();
        std::string data;
        if (!name.empty()) {
            if (auto block = platform::SharedMemory::openExisting(name)) {
                const std::string_view bytes(reinterpret_cast<const char *>(block->data()),
                                             block->size());
                const std::uint32_t size = bytes.size() >= 4 ? qkbytes::readLE32(bytes, 0) : 0;
                if (size >= 4 && size <= bytes.size())
                    data = bytes.substr(4, size - 4);
            }
        }
        const std::int32_t result = answerFor(m.message);
        write("transmit-memory " + std::to_string(static_cast<std::int32_t>(m.wParam)) + " "
              + std::to_string(m.lParam) + " " + qkpeer::hexBytes(slot ? slot->bytes : "") + " "
              + qkpeer::hexBytes(data) + " " + std::to_string(result));
        return result;
    }

    // Memory requests answer by message number in the --answer table.
    std::int32_t answerFor(std::uint32_t message) const
    {
        const auto answer = options_.answers.find(static_cast<std::int32_t>(message));
        return answer == options_.answers.end() ? 0 : answer->second;
    }

    const Options &options_;
    Library &library_;
    std::ofstream &record_;
    std::optional<RecordedMemory> recorded_;
    std::optional<platform::SharedMemory> mapping_;
    // The recorded line that the next transfer of kind 15 serves; 0 before any was asked for.
    std::uint32_t cursor_ = 0;
    std::uint32_t configureMessage_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::fputs("usage: qk_stand_in_comms --record FILE [--status N] [--system-type N]"
                   " [--answer CODE=VALUE]... [--busy CODE]... [--transfer-answer KIND=VALUE]..."
                   " [--file CODE=PATH]... [--config FILE] [--header FILE] [--frame FILE]"
                   " [--transfer FILE] [--recorded FILE] [--short-transfer KIND=BYTES]..."
                   " [--memory FILE] [--lifetime MS]\n",
                   stderr);
        return 2;
    }
    std::ofstream record(options->recordFile, std::ios::out | std::ios::trunc);
    if (!record) {
        std::fprintf(stderr, "qk_stand_in_comms: cannot write %s\n", options->recordFile.c_str());
        return 1;
    }

#ifdef QK_QKLIB_DIR
    // Started by hand rather than by a test, it still finds the library it was built with.
    if (const char *dir = std::getenv("QK_LIBRARY_DIR"); dir == nullptr || *dir == '\0')
        ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);
#endif
    std::optional<RecordedMemory> recorded;
    if (!options->recorded.empty()) {
        std::optional<std::string> bytes = platform::readWholeFile(options->recorded);
        if (!bytes) {
            std::fprintf(stderr, "qk_stand_in_comms: cannot read %s\n", options->recorded.c_str());
            return 1;
        }
        recorded.emplace(std::move(*bytes));
    }

    Library library;
    if (!library.load())
        return 3;
    Comms comms(*options, library, record, std::move(recorded));
    comms.setConfigureMessage(platform::registerWindowMessage(qklib::LinvarConfigureMessageName));
    const platform::WindowHandle window = platform::createWindow(
            "LinvarWindow", "Linvar", [&](const platform::Message &m) { return comms.handle(m); });
    if (window == 0) {
        std::fputs("qk_stand_in_comms: cannot create the window\n", stderr);
        return 4;
    }
    library.initMx610(window, qklib::ControlBlock::CommProgram, platform::currentProcessId());
    if (options->systemType)
        library.setSystemType(window, *options->systemType);
    library.writeShared(13, fileBytes(options->config));
    library.writeShared(1, fileBytes(options->header));
    library.writeShared(2, fileBytes(options->frame));
    library.setCommStatus(options->status);
    record << "started " << window << std::endl;

    platform::setThreadTimer(options->lifetimeMs,
                             [](std::uint32_t, std::uint32_t) { platform::postQuitMessage(0); });
    platform::Message message;
    while (platform::getMessage(message))
        platform::dispatchMessage(message);
    library.unInitMx610(window);
    platform::destroyWindow(window);
    return 0;
}
