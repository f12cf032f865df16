#pragma once

#include "viewer/core/display_groups.h"
#include "viewer/core/print_folders.h"

#include "platform/process.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class MX610;

// One Print: the printer program started once for each chosen channel group on a private copy
// of the shown file that carries the viewer's channel order. The user's file is only read, so a
// printer that reads the order late still gets the viewer's, and the file keeps its bytes and
// its time. The copy keeps the file's name (the report prints the name part) in a folder of its
// own, which goes when every printer started on it has ended; the exits are watched from the
// event loop, so the user goes on meanwhile.
class PrintJob : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        std::filesystem::path program; // the printer program's file
        std::string file; // the shown file, as the suite stores paths
        std::span<const std::uint8_t, ChannelOrderBlockSize> channelOrder;
        std::array<bool, DisplayGroupCount> groups {}; // the groups to print
        std::filesystem::path folder; // where the print folders are made
    };

    enum class Outcome {
        Started, // at least one printer runs; finished follows
        NoPrinterStarted, // the copy was made but no printer could be started; nothing is left
        NoCopy, // no private copy could be made; nothing was started
    };

    // Makes the copy, writes the order into it and starts the printers. The job is returned
    // while printers run; it removes its folder and says finished when the last one ends.
    static std::unique_ptr<PrintJob> Start(const MX610 &library, const Request &request,
                                           Outcome &outcome);
    ~PrintJob() override;

    const std::filesystem::path &Folder() const { return folder_; }
    const std::filesystem::path &Copy() const { return copy_; }
    // Whether the viewer's order went into the copy: a file of the oldest layout has no place
    // for it, and its printers print the file's own.
    bool OrderWritten() const { return orderWritten_; }
    std::size_t PrintersStarted() const { return started_; }
    bool IsFinished() const { return finished_; }

signals:
    void finished();

private:
    PrintJob() = default;
    void Poll();

    std::filesystem::path folder_;
    std::filesystem::path copy_;
    std::vector<platform::Process> printers_;
    std::size_t started_ = 0;
    bool orderWritten_ = false;
    bool finished_ = false;
    QTimer poll_;
};
