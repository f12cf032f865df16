/*
 * Moves a channel order block between memory and a file, with the questions and error boxes on the
 * way. Save settles the target, asks, lets the caller complete the block, checks the file and then
 * has the library write it; Load picks a file, checks it and has the library read it. Both take
 * their file from ChooseFile when the user browses, and both report failures here, so callers need
 * no box of their own.
 */
#include "viewer/dialogs/channel_order_file.h"

#include "viewer/core/channel_order_texts.h"
#include "viewer/dialogs/msg_dialog1.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/qt/windows1252.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include <array>

using namespace channelordertext;

namespace {

void showError(std::string_view text, std::string_view caption)
{
    platform::messageBox(text, caption, platform::MB_OK | platform::MB_ICONSTOP);
}

// A path that is too long has one text for both directions; the other results go through the
// caller's function, so saving and loading can word the same code differently.
std::string_view checkText(FileCheck check, std::string_view (*codeText)(std::int32_t))
{
    return check == FileCheck::TooLong ? PathTooLongText : codeText(FileCheckCode(check));
}

} // namespace

ChannelOrderFiles::ChannelOrderFiles(QWidget *owner, const MX610 &library)
    : owner_(owner)
    , library_(library)
{ }

std::optional<std::string> ChannelOrderFiles::ChooseFile(std::string_view refusalCaption) const
{
    OpenFileData data;
    data.filter = std::string(FileDialogFilter);
    data.initialFolder = regparam::Read(library_, regparam::Config);
    const std::string title(FileDialogTitle);
    std::vector<std::string> chosen;
    const bool accepted = fileDialog_
            ? fileDialog_(data, title, false, chosen)
            : RunFileDialog(owner_, data, title, false, chosen, FileDialogFilterIndex);
    // Accepting without a usable name counts as cancelling, so a caller that gets a path can rely
    // on its not being empty.
    if (!accepted || chosen.empty() || chosen.front().empty())
        return std::nullopt;
    // The path is kept in the desktop's 260 characters; a longer one is refused rather than
    // cut, which would name another file.
    if (chosen.front().size() > MaxPathLength) {
        showError(PathTooLongText, refusalCaption);
        return std::nullopt;
    }
    return chosen.front();
}

std::optional<std::int32_t>
ChannelOrderFiles::Save(const std::string &path,
                        std::span<const std::uint8_t, ChannelOrderBlockSize> block,
                        const std::function<void()> &apply) const
{
    std::string target = path;
    const std::string_view kind = FileKindName(target);
    bool activeTestGroup = false;
    // For this kind the given path is not written to: the file comes from the stored parameter,
    // and without one there is nothing to ask about.
    if (kind == TestGroupKind) {
        target = regparam::Read(library_, SessionFileParameter);
        if (target.empty()) {
            showError(WriteErrorText(ResultNoTestGroup), WriteErrorCaption);
            return ResultNoTestGroup;
        }
        activeTestGroup = true;
    }

    // A file the user browses to is no longer the active test group, so the flag is cleared for
    // the check below; a cancelled browse leaves it as it was.
    MSG_DIALOG1 dialog(owner_, target, std::string(ConfirmCaption),
                       ChannelOrderQuestion(kind, target), [this, &activeTestGroup] {
                           std::optional<std::string> chosen = ChooseFile(WriteErrorCaption);
                           if (chosen)
                               activeTestGroup = false;
                           return chosen;
                       });
    const bool confirmed = confirm_ ? confirm_(dialog) : dialog.exec() == QDialog::Accepted;
    if (!confirmed)
        return std::nullopt;

    // The block is a view of the caller's bytes, so what apply() stores now is what gets written
    // below. It has taken effect even if the check or the write then fails.
    if (apply)
        apply();
    // The file must be what it claims before the library writes into it.
    const FileCheck check = CheckChannelOrderFile(target, activeTestGroup);
    if (check != FileCheck::Ok) {
        showError(checkText(check, WriteErrorText), WriteErrorCaption);
        return FileCheckCode(check);
    }
    // The call passes no length; the fixed extent of the span is what guarantees a block of full
    // size.
    const std::int32_t code = library_.WriteChannelOrder(
            target.c_str(), reinterpret_cast<const char *>(block.data()));
    if (code != ResultOk)
        showError(WriteErrorText(code), WriteErrorCaption);
    return code;
}

bool ChannelOrderFiles::Load(std::span<std::uint8_t, ChannelOrderBlockSize> block) const
{
    const std::optional<std::string> path = ChooseFile(LoadErrorCaption);
    if (!path)
        return false;
    // A file picked here is checked as an ordinary one, never as the active test group.
    const FileCheck check = CheckChannelOrderFile(*path, false);
    if (check != FileCheck::Ok) {
        showError(checkText(check, LoadErrorText), LoadErrorCaption);
        return false;
    }
    // The library fills its block with defaults when it cannot read one, so it reads into a
    // block of its own and only a whole read replaces the dialog's.
    std::array<std::uint8_t, ChannelOrderBlockSize> fresh {};
    const std::int32_t code
            = library_.ReadChannelOrder(path->c_str(), reinterpret_cast<char *>(fresh.data()));
    if (code != ResultOk) {
        showError(LoadErrorText(code), LoadErrorCaption);
        return false;
    }
    std::copy(fresh.begin(), fresh.end(), block.begin());
    return true;
}
