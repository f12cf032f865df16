// Sending files to the controller and asking it for files, through the communications program.

#include "qklib/config.h"
#include "qklib/control_block.h"
#include "qklib/peer_messages.h"
#include "qklib/registry_params.h"
#include "qklib/request_channel.h"
#include "qklib/segments.h"

#include "platform/files.h"
#include "platform/message_box.h"
#include "support/byte_order.h"
#include "support/path.h"
#include "support/text.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace qklib {
namespace {

constexpr std::int32_t ConfigurationType = 0;
constexpr std::int32_t CalibrationType = 6;
constexpr std::int32_t PrefixedType = 17; // the path argument starts with two bytes

constexpr std::int32_t NoSendCode = 10;
constexpr std::int32_t NoReceiveCode = 9;

constexpr std::uint32_t InstalledNoticeFlag = 4; // set when a configuration was not sent again
constexpr std::uint32_t AskReinstallFlag = 7; // ask before skipping an installed file

std::optional<std::int32_t> sendCode(std::int32_t type)
{
    switch (type) {
    case 0:
        return 412;
    case 1:
        return 413;
    case 2:
    case 3:
    case 4:
    case 5:
        return 412 + type; // 414 to 417
    case 6:
        return 418;
    case 9:
        return 434;
    case 11:
        return 436;
    case 13:
        return 438;
    case 17:
        return 440;
    default:
        return std::nullopt;
    }
}

std::optional<std::int32_t> receiveCode(std::int32_t type)
{
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
        return 404 + type; // 406 to 409
    case 6:
        return 410;
    case 7:
        return 411;
    case 9:
        return 435;
    case 11:
        return 437;
    case 13:
        return 439;
    case 17:
        return 441;
    default:
        return std::nullopt;
    }
}

// The request record of a file request: for type 17 the path argument's first two bytes, then
// the text after them; otherwise just the path.
std::int32_t sendFileRequest(std::int32_t code, std::int32_t type, const char *path)
{
    if (type == PrefixedType)
        return SendRecordRequest(code, std::string_view(path, 2), std::string_view(path + 2));
    return SendRecordRequest(code, {}, std::string_view(path));
}

// Names compare as the live configuration's digest holds them.
constexpr std::size_t ConfigNameWidth = 10;

struct ConfigCheck
{
    std::int32_t code = ConfigNotValid;
    std::string name;
    std::uint16_t id = 0;
};

// Checks a configuration record held in memory and takes its name and id, reading only inside
// the record's own extent.
ConfigCheck checkConfigRecord(std::span<const std::uint8_t> bytes)
{
    ConfigCheck check;
    check.code = CheckConfigRecord(bytes);
    if (check.code != ConfigLoaded)
        return check;
    const std::string_view record(reinterpret_cast<const char *>(bytes.data()),
                                  configExtent(bytes));
    if (record.size() >= ConfigIdField + 2)
        check.id = qkbytes::readBE16(record, ConfigIdField);
    if (record.size() >= ConfigNameOffsetField + 2) {
        const std::size_t nameOffset = qkbytes::readBE16(record, ConfigNameOffsetField);
        if (nameOffset < record.size())
            check.name = std::string(qkbytes::fieldText(record, nameOffset, ConfigNameWidth));
    }
    return check;
}

// A configuration file read into a temporary record; the live configuration is not touched.
ConfigCheck checkConfigFile(const char *path)
{
    std::array<std::uint8_t, ConfigRecordSize> record {};
    std::size_t size = 0;
    ConfigCheck check;
    check.code = ReadConfigFile(path, record, size);
    if (check.code != ConfigLoaded)
        return check;
    return checkConfigRecord(std::span<const std::uint8_t>(record.data(), size));
}

// The configuration that the controller holds now, fetched into a temporary record.
std::optional<ConfigCheck> controllerConfig()
{
    if (RequestTransferFile(TransferConfiguration, 0) != RequestDone)
        return std::nullopt;
    ConfigCheck check = checkConfigRecord(segmentBytes(ConfigTransferSegment));
    if (check.code != 0)
        return std::nullopt;
    return check;
}

bool askReinstall(const std::string &what, const std::string &name)
{
    const std::string text
            = "System " + what + " \"" + name + "\" is already installed.  Re-install anyway?";
    return platform::messageBox(text, "File already installed",
                                platform::MB_YESNO | platform::MB_DEFBUTTON2
                                        | platform::MB_SYSTEMMODAL)
            == platform::IDYES;
}

// Calibration files: big-endian head of 28 bytes with the magic, the version and, at 24 and 26,
// the offsets of the two blocks that make the calibration.
constexpr std::uint32_t CalibrationMagic = 0x2510BFA0;
constexpr std::uint32_t CalibrationVersion = 100;
constexpr std::size_t CalibrationHeadSize = 28;
constexpr std::size_t CalibrationFirstBlockSize = 760;
constexpr std::size_t CalibrationSecondBlockSize = 1700;
constexpr int CalibrationFetchRetries = 10;
constexpr auto CalibrationRetryWait = std::chrono::milliseconds(200);

// The two blocks of a well-formed calibration file, one after the other.
std::optional<std::string> calibrationBlocks(const std::filesystem::path &path)
{
    const std::optional<std::string> file = platform::readWholeFile(path);
    if (!file || file->size() < CalibrationHeadSize
        || qkbytes::readBE32(*file, 0) != CalibrationMagic
        || qkbytes::readBE32(*file, 4) != CalibrationVersion)
        return std::nullopt;
    const std::size_t first = qkbytes::readBE16(*file, 24);
    const std::size_t second = qkbytes::readBE16(*file, 26);
    if (first + CalibrationFirstBlockSize > file->size()
        || second + CalibrationSecondBlockSize > file->size())
        return std::nullopt;
    return file->substr(first, CalibrationFirstBlockSize)
            + file->substr(second, CalibrationSecondBlockSize);
}

std::string joinFolder(const std::string &folder, std::string_view name)
{
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        return folder + "\\" + std::string(name);
    return folder + std::string(name);
}

void writeFrameName(std::int32_t type, const char *path)
{
    std::size_t offset = 0;
    std::size_t width = 10;
    switch (type) {
    case 9:
        offset = 434;
        break;
    case 0:
        offset = 632;
        break;
    case 5:
        offset = 620;
        break;
    case 4:
        offset = 419;
        width = 11;
        break;
    default:
        return;
    }
    const std::span<std::uint8_t> frame = segmentBytes(LiveFrameSegment);
    if (frame.size() < offset + width)
        return;
    qkbytes::writeFieldText(reinterpret_cast<char *>(frame.data()), offset, width, PathName(path));
}

// Type 0. The file is checked in a temporary record before anything else, so an invalid file is
// never sent and never becomes anybody's live configuration; the file becomes the live
// configuration only once the controller has it (or, without a controller, once it is checked).
std::int32_t sendConfiguration(std::int32_t code, const char *path, bool noController)
{
    const ConfigCheck file = checkConfigFile(path);
    if (file.code != 0)
        return file.code;
    const auto load = [](const char *configPath) { return LoadConfig(configPath, LiveSource); };
    ControlBlock block = controlBlock();
    if (noController) {
        block.setStatusFlag(InstalledNoticeFlag, 1);
        const std::int32_t loaded = load(path);
        writeFrameName(ConfigurationType, path);
        return loaded;
    }
    if (const std::optional<ConfigCheck> current = controllerConfig()) {
        if (platform::equalsIgnoringCase(current->name, file.name) && current->id == file.id) {
            const bool again = block.statusFlag(AskReinstallFlag) == 1
                    && askReinstall("Configuration", TrimTrailingBlanks(file.name));
            if (!again) {
                block.setStatusFlag(InstalledNoticeFlag, 1);
                return 0;
            }
        }
    }
    const std::int32_t result = sendFileRequest(code, ConfigurationType, path);
    if (result != 0)
        return result;
    return load(path);
}

} // namespace

// True when the controller's current calibration equals the file's: both well-formed, and their
// two blocks equal byte for byte (bytes outside the blocks do not count). The controller's copy
// is fetched into "tempcal.cal" in the "Temp" folder, which is emptied first so that an earlier
// fetch can never stand in for this one.
bool IsCalibrationInstalled(const char *path)
{
    const std::optional<std::string> wanted = calibrationBlocks(platform::resolveForOpen(path));
    if (!wanted)
        return false;
    const std::optional<std::string> folder = registryParamText(TempParam);
    if (!folder || folder->empty())
        return false;
    const std::string fetchPath = joinFolder(*folder, "tempcal.cal");
    std::error_code ignored;
    std::filesystem::remove(platform::nativePath(fetchPath), ignored);
    std::int32_t answer = QKReceiveFileToDisk(CalibrationType, fetchPath.c_str());
    for (int retry = 0; answer == RequestBusy && retry < CalibrationFetchRetries; ++retry) {
        std::this_thread::sleep_for(CalibrationRetryWait);
        answer = QKReceiveFileToDisk(CalibrationType, fetchPath.c_str());
    }
    if (answer != 0)
        return false;
    const std::optional<std::string> installed
            = calibrationBlocks(platform::resolveForOpen(fetchPath));
    return installed && *installed == *wanted;
}

} // namespace qklib

QK_EXPORT std::int32_t QKSendFile(std::int32_t fileType, const char *path)
{
    using namespace qklib;
    const std::optional<std::int32_t> code = sendCode(fileType);
    if (!code)
        return NoSendCode;
    if (path == nullptr || !isAttached())
        return RequestFailed;
    const bool noController = controlBlock().systemType() == ControlBlock::SystemTypeNoController;
    if (fileType == ConfigurationType)
        return sendConfiguration(*code, path, noController);
    if (noController) {
        writeFrameName(fileType, path);
        return 0;
    }
    if (fileType == CalibrationType && IsCalibrationInstalled(path)) {
        const bool again = controlBlock().statusFlag(AskReinstallFlag) == 1
                && askReinstall("Calibration", PathNameExt(path));
        if (!again)
            return 0;
    }
    return sendFileRequest(*code, fileType, path);
}
QK_EXPORT_ALIAS(QKSendFile)

QK_EXPORT std::int32_t QKReceiveFileToDisk(std::int32_t fileType, const char *path)
{
    using namespace qklib;
    const std::optional<std::int32_t> code = receiveCode(fileType);
    if (!code)
        return NoReceiveCode;
    if (path == nullptr)
        return RequestFailed;
    return sendFileRequest(*code, fileType, path);
}
QK_EXPORT_ALIAS(QKReceiveFileToDisk)
