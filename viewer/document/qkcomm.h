#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class MX610;
class QWidget;

// The viewer's controller command objects: one interface library call, repeated while the
// communications program answers busy, and the string-table message for each failure code.
// An object lives for one call. Callers ask MessageId for the code's message and show it with
// ShowError under a caption of their own.
class QKCOMM
{
public:
    // The library answers this while the communications program is busy.
    static constexpr std::int16_t Busy = 2;
    // At most this many calls in all, this far apart.
    static constexpr int MaxCalls = 10;
    static constexpr std::chrono::milliseconds RetryInterval {100};

    // The owner window of the boxes (may be null); the binding the calls go through (null: the
    // viewer's own, Mx610).
    explicit QKCOMM(QWidget *owner, const MX610 *binding = nullptr);
    virtual ~QKCOMM() = default;
    QKCOMM(const QKCOMM &) = delete;
    QKCOMM &operator=(const QKCOMM &) = delete;

    // The string-table id of the message for a result code; 0 for code 0.
    virtual int MessageId(std::int16_t code) const = 0;

    // The message of the id, formatted with the code, and the extra text appended, in an
    // exclamation box with an OK button. The box's answer.
    int ShowError(int id, std::int16_t code, const std::string &caption,
                  const char *extra = nullptr) const;

    QWidget *Owner() const { return owner_; }

protected:
    const MX610 &Binding() const;
    // The call, repeated while it answers Busy: MaxCalls in all, RetryInterval apart. The last
    // answer as the library's 16-bit code.
    std::int16_t CallWhileBusy(const std::function<std::int32_t()> &call);
    // Blocks the thread: the viewer's design waits here without dispatching messages. Tests
    // replace it.
    virtual void Wait(std::chrono::milliseconds interval);

private:
    QWidget *owner_;
    const MX610 *binding_;
};

// The text of a command object's message: the format with its "%d" replaced by the code as a
// signed 16-bit number and "%%" by one percent sign; the extra text appended. Any other "%"
// stays as it is, so a format can never read an argument that is not there.
std::string FormatCommMessage(std::string_view format, std::int16_t code,
                              std::string_view extra = {});

// The message id tables, by class.
int LoadStoredDataMessageId(std::int16_t code);
int ReceiveFileToDiskMessageId(std::int16_t code);
int SendFileMessageId(std::int16_t code);
int LoadConfigMessageId(std::int16_t code);
// Autozero, record a line and set a constant share one table.
int ControllerCommandMessageId(std::int16_t code);

// Loads a test: QKLoadStoredData(path, 0), the path null for the data recorded in the
// controller.
class QKLoadStoredDataComm : public QKCOMM
{
public:
    using QKCOMM::QKCOMM;
    int MessageId(std::int16_t code) const override { return LoadStoredDataMessageId(code); }
    std::int16_t Run(const char *path);
};

// The controller's file of a type written to disk: QKReceiveFileToDisk(type, path).
class QKReceiveFileToDiskComm : public QKCOMM
{
public:
    using QKCOMM::QKCOMM;
    int MessageId(std::int16_t code) const override { return ReceiveFileToDiskMessageId(code); }
    std::int16_t Run(std::uint8_t fileType, const char *path);
};

// A file sent to the controller: QKSendFile(type, full path), then the wait the controller
// needs to take the file in.
class QKSendFileComm : public QKCOMM
{
public:
    using QKCOMM::QKCOMM;
    int MessageId(std::int16_t code) const override { return SendFileMessageId(code); }
    // For type 17 the argument's two bytes (PC order) come before the path; for other types a
    // path without a folder is taken from the active system's folder of the type.
    std::int16_t Run(std::uint8_t fileType, const std::string &path, std::uint16_t argument = 0);

    // The path as sent: see Run. folder is the type's folder ("Test", "Limits" or "Config").
    static std::string FullPath(std::uint8_t fileType, const std::string &path,
                                std::uint16_t argument, const std::string &folder);
    // The registry parameter of the type's folder.
    static std::uint32_t FolderParameter(std::uint8_t fileType);
    // Pauses of RetryInterval after a successful send: 30 for type 1, 10 for types 4 to 6,
    // 5 for the others.
    static int PausesAfterSend(std::uint8_t fileType);
};

// Loads a configuration: QKLoadConfig(path, argument, 0).
class QKLoadConfigComm : public QKCOMM
{
public:
    using QKCOMM::QKCOMM;
    int MessageId(std::int16_t code) const override { return LoadConfigMessageId(code); }
    std::int16_t Run(const char *path, std::int16_t argument);
};

// QKAutozeroChannel(channel, 0).
class QKAutozeroChannelComm : public QKCOMM
{
public:
    using QKCOMM::QKCOMM;
    int MessageId(std::int16_t code) const override { return ControllerCommandMessageId(code); }
    std::int16_t Run(std::uint8_t channel);
};

// QKRecordDataLine(0).
class QKRecordDataLineComm : public QKCOMM
{
public:
    using QKCOMM::QKCOMM;
    int MessageId(std::int16_t code) const override { return ControllerCommandMessageId(code); }
    std::int16_t Run();
};

// QKSetConstant(index, value).
class QKSetConstantComm : public QKCOMM
{
public:
    using QKCOMM::QKCOMM;
    int MessageId(std::int16_t code) const override { return ControllerCommandMessageId(code); }
    std::int16_t Run(std::uint8_t index, float value);
};
