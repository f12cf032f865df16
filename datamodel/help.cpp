/*
 * Turns a help request into a file name with the extension of the help kind, looks that file up
 * and passes it to the desktop's opener. Both public calls end in the same helper, so they show
 * the same thing for the same path.
 */
#include "datamodel/help.h"

#include "platform/files.h"
#include "platform/message.h"
#include "platform/shell_execute.h"
#include "support/path.h"

namespace {

bool openHelpFile(std::string_view path)
{
    const std::optional<std::filesystem::path> file = platform::findExisting(HelpFileName(path));
    if (!file)
        return false;
    // As with ShellExecute on Windows, results up to 32 are errors and greater ones mean success.
    return platform::shellExecute("open", file->string(), "", "", platform::SW_SHOWNORMAL) > 32;
}

} // namespace

int HelpKind()
{
    return HelpKindWinHelp;
}

std::string HelpFileName(std::string_view path)
{
    const PathParts parts = SplitPath(path);
    // HelpKind() is constant, so "HLP" is the extension in use.
    const char *extension = HelpKind() == HelpKindHtml ? "CHM" : "HLP";
    return parts.drive + parts.dir + parts.name + '.' + extension;
}

bool ShowHelpContents(std::string_view path)
{
    return openHelpFile(path);
}

bool ShowHelpContext(std::string_view path, std::uint32_t contextId)
{
    // The opener takes a file only; the context id has nowhere to go.
    (void)contextId;
    return openHelpFile(path);
}
