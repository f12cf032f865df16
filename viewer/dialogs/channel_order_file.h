#pragma once

#include "viewer/core/display_groups.h"
#include "viewer/dialogs/open_test_data_dialog.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class MSG_DIALOG1;
class MX610;
class QWidget;

// Writing a channel order block into a file and reading one from a file, as both channel order
// dialogs do: the choice of the file, the question before writing, the checks of the file and
// the error boxes. The dialogs that are run on the way can be replaced, so that tests answer
// them.
class ChannelOrderFiles
{
public:
    // Runs the question; true on OK.
    using ConfirmRunner = std::function<bool(MSG_DIALOG1 &dialog)>;

    ChannelOrderFiles(QWidget *owner, const MX610 &library);

    // Empty runners show the real dialogs.
    void SetFileDialogRunner(FileListDialogRunner runner) { fileDialog_ = std::move(runner); }
    void SetConfirmRunner(ConfirmRunner runner) { confirm_ = std::move(runner); }

    // The open dialog for a test group, QKD or QKP file, starting in the active system's
    // "Config" folder. Nothing when cancelled; a path too long to keep is refused with a box
    // under the caption.
    std::optional<std::string> ChooseFile(std::string_view refusalCaption) const;

    // Writes the block into the file of the path: a test group, QKD or QKP file; any other path
    // stands for the active test group. The user confirms first and may browse for another
    // file; on OK apply() runs (it completes the block and hands it on), then the file is checked
    // and written. Nothing when the user cancelled, else the result (0 written), every failure
    // shown in a box.
    std::optional<std::int32_t> Save(const std::string &path,
                                     std::span<const std::uint8_t, ChannelOrderBlockSize> block,
                                     const std::function<void()> &apply) const;

    // The user picks a file and its block replaces the given one; false (the block unchanged)
    // when cancelled or when the file cannot give a block, which a box reports.
    bool Load(std::span<std::uint8_t, ChannelOrderBlockSize> block) const;

private:
    QWidget *owner_;
    const MX610 &library_;
    FileListDialogRunner fileDialog_;
    ConfirmRunner confirm_;
};
