#include "viewer/document/qkcomm.h"

#include "viewer/core/viewer_globals.h"
#include "viewer/document/wait_cursor.h"
#include "viewer/resources/string_table.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/message_box.h"

#include <thread>

namespace {

constexpr int GenericErrorId = 25040;

struct CodeId
{
    std::int16_t code;
    int id;
};

template<std::size_t N>
int lookUp(const CodeId (&table)[N], std::int16_t code)
{
    if (code == 0)
        return 0;
    for (const CodeId &entry : table) {
        if (entry.code == code)
            return entry.id;
    }
    return GenericErrorId;
}

bool hasFolder(const std::string &path)
{
    return path.find_first_of("\\/") != std::string::npos || (path.size() >= 2 && path[1] == ':');
}

} // namespace

QKCOMM::QKCOMM(QWidget *owner, const MX610 *binding)
    : owner_(owner)
    , binding_(binding)
{ }

const MX610 &QKCOMM::Binding() const
{
    return binding_ != nullptr ? *binding_ : *Mx610;
}

std::int16_t QKCOMM::CallWhileBusy(const std::function<std::int32_t()> &call)
{
    auto result = static_cast<std::int16_t>(call());
    for (int calls = 1; result == Busy && calls < MaxCalls; ++calls) {
        Wait(RetryInterval);
        result = static_cast<std::int16_t>(call());
    }
    return result;
}

void QKCOMM::Wait(std::chrono::milliseconds interval)
{
    std::this_thread::sleep_for(interval);
}

int QKCOMM::ShowError(int id, std::int16_t code, const std::string &caption,
                      const char *extra) const
{
    const char *format = LoadViewerString(id);
    if (format == nullptr)
        format = LoadViewerString(GenericErrorId);
    // The owner is the application's window; boxes of the viewer all go through the platform's
    // sink so that they are shown (and recorded) in one place.
    return platform::messageBox(FormatCommMessage(format != nullptr ? format : "", code,
                                                  extra != nullptr ? extra : ""),
                                caption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

std::string FormatCommMessage(std::string_view format, std::int16_t code, std::string_view extra)
{
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 'd') {
                text += std::to_string(code);
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                text += '%';
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    text += extra;
    return text;
}

int LoadStoredDataMessageId(std::int16_t code)
{
    static constexpr CodeId table[] = {
            {1, 25000},  {2, 25010},  {3, 25030},  {4, 25080},  {5, 25090},
            {6, 25100},  {7, 25110},  {8, 25120},  {9, 25130},  {10, 25140},
            {11, 25150}, {12, 25160}, {13, 25050}, {14, 25180},
    };
    return lookUp(table, code);
}

int ReceiveFileToDiskMessageId(std::int16_t code)
{
    static constexpr CodeId table[] = {
            {1, 25000}, {2, 25010}, {3, 25020}, {4, 25030}, {5, 25050},
    };
    return lookUp(table, code);
}

int SendFileMessageId(std::int16_t code)
{
    static constexpr CodeId table[] = {
            {1, 25000}, {2, 25010}, {3, 25020}, {4, 25030}, {5, 25072},
            {6, 25074}, {7, 25060}, {8, 25070}, {9, 25076}, {10, 25050},
    };
    return lookUp(table, code);
}

int LoadConfigMessageId(std::int16_t code)
{
    static constexpr CodeId table[] = {
            {1, 25000}, {2, 25010}, {3, 25030}, {4, 25042}, {5, 25045}, {6, 25070},
    };
    return lookUp(table, code);
}

int ControllerCommandMessageId(std::int16_t code)
{
    static constexpr CodeId table[] = {
            {1, 25000},
            {2, 25010},
            {3, 25020},
            {4, 25030},
    };
    return lookUp(table, code);
}

std::int16_t QKLoadStoredDataComm::Run(const char *path)
{
    const MX610 &library = Binding();
    return CallWhileBusy([&] { return library.LoadStoredData(path, 0); });
}

std::int16_t QKReceiveFileToDiskComm::Run(std::uint8_t fileType, const char *path)
{
    const MX610 &library = Binding();
    return CallWhileBusy([&] { return library.ReceiveFileToDisk(fileType, path); });
}

std::uint32_t QKSendFileComm::FolderParameter(std::uint8_t fileType)
{
    switch (fileType) {
    case 4:
        return regparam::Test;
    case 5:
        return regparam::Limits;
    default:
        return regparam::Config;
    }
}

std::string QKSendFileComm::FullPath(std::uint8_t fileType, const std::string &path,
                                     std::uint16_t argument, const std::string &folder)
{
    if (fileType == 17) {
        std::string full;
        full += static_cast<char>(argument & 0xFF);
        full += static_cast<char>(argument >> 8);
        return full + path;
    }
    if (hasFolder(path) || folder.empty())
        return path;
    const char last = folder.back();
    return last == '\\' || last == '/' ? folder + path : folder + "\\" + path;
}

int QKSendFileComm::PausesAfterSend(std::uint8_t fileType)
{
    if (fileType == 1)
        return 30;
    if (fileType >= 4 && fileType <= 6)
        return 10;
    return 5;
}

std::int16_t QKSendFileComm::Run(std::uint8_t fileType, const std::string &path,
                                 std::uint16_t argument)
{
    const MX610 &library = Binding();
    const std::string folder
            = fileType == 17 ? std::string() : regparam::Read(library, FolderParameter(fileType));
    const std::string full = FullPath(fileType, path, argument, folder);
    const std::int16_t result
            = CallWhileBusy([&] { return library.SendFile(fileType, full.c_str()); });
    if (result == 0) {
        // The controller takes the file in after the library has answered; what follows must
        // not reach it before it has.
        WaitCursor cursor;
        for (int i = PausesAfterSend(fileType); i > 0; --i)
            Wait(RetryInterval);
    }
    return result;
}

std::int16_t QKLoadConfigComm::Run(const char *path, std::int16_t argument)
{
    const MX610 &library = Binding();
    return CallWhileBusy([&] { return library.LoadConfig(path, argument, 0); });
}

std::int16_t QKAutozeroChannelComm::Run(std::uint8_t channel)
{
    const MX610 &library = Binding();
    return CallWhileBusy([&] { return library.AutozeroChannel(channel, 0); });
}

std::int16_t QKRecordDataLineComm::Run()
{
    const MX610 &library = Binding();
    return CallWhileBusy([&] { return library.RecordDataLine(0); });
}

std::int16_t QKSetConstantComm::Run(std::uint8_t index, float value)
{
    const MX610 &library = Binding();
    return CallWhileBusy([&] { return library.SetConstant(index, value); });
}
