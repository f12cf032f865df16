#include "viewer/document/specification_file.h"

#include "viewer/core/viewer_globals.h"

#include "processing/specification_record.h"

#include "datamodel/mx610.h"
#include "platform/files.h"
#include "support/text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

constexpr std::chrono::milliseconds PauseBeforeSending {200};
constexpr std::chrono::milliseconds BusyInterval {200};
constexpr int BusyRetries = 15;
constexpr std::int32_t Busy = 2;
constexpr std::int32_t ValidateOtherConfiguration = -5;
// The library copies the file's configuration name into the caller's buffer.
constexpr std::size_t ConfigNameBufferSize = 260;

std::optional<std::string> readRecord(const std::string &path)
{
    const std::filesystem::path file = platform::resolveForOpen(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string record(specrecord::RecordSize, '\0');
    in.read(record.data(), static_cast<std::streamsize>(record.size()));
    record.resize(static_cast<std::size_t>(in.gcount()));
    return record;
}

} // namespace

int LoadSpecificationFile(int kind, const std::string &path, const MX610 *binding,
                          const std::function<void(std::chrono::milliseconds)> &wait)
{
    if (kind != specrecord::FileKind)
        return specload::WrongKind;
    const MX610 &library = binding != nullptr ? *binding : *Mx610;
    const auto pause = [&wait](std::chrono::milliseconds interval) {
        if (wait)
            wait(interval);
        else
            std::this_thread::sleep_for(interval);
    };

    const char *live = library.GetConfigFilename(0, 0);
    std::string configName = TrimTrailingBlanks(SkipLeadingBlanks(live != nullptr ? live : ""));
    configName.resize(std::max(configName.size() + 1, ConfigNameBufferSize), '\0');
    const std::int32_t check
            = library.ValidateFile(0, specrecord::FileKind, path.c_str(), configName.data(), 1);
    if (check < 0)
        return check == ValidateOtherConfiguration ? specload::OtherConfiguration
                                                   : specload::NotValid;

    const std::optional<std::string> record = readRecord(path);
    if (!record)
        return specload::CannotOpen;
    const auto constants = specrecord::ReadConstants(*record);
    if (!constants)
        return specload::ShortFile;
    if (!specrecord::AllFinite(*constants))
        return specload::NotANumber;

    library.PauseCurrentData();
    pause(PauseBeforeSending);
    std::int32_t answer = 0;
    for (std::size_t i = 0; i < constants->size() && answer == 0; ++i) {
        const auto channel = static_cast<std::uint8_t>(specrecord::FirstConstant + i);
        answer = library.SetConstant(channel, (*constants)[i]);
        for (int retry = 0; answer == Busy && retry < BusyRetries; ++retry) {
            pause(BusyInterval);
            answer = library.SetConstant(channel, (*constants)[i]);
        }
    }
    library.ResumeCurrentData();
    return answer;
}
