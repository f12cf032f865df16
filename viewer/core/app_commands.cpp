#include "viewer/core/app_commands.h"

#include "viewer/core/command_ids.h"

#include "platform/files.h"

#include <algorithm>
#include <charconv>

namespace appcmd {

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
            && platform::equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

bool IsTrueText(std::string_view text)
{
    return platform::equalsIgnoringCase(text, "true");
}

std::string_view ToggledText(std::string_view text)
{
    return IsTrueText(text) ? "false" : "true";
}

bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name.find_first_of("\\/") == std::string_view::npos
            && name.find("..") == std::string_view::npos;
}

bool IsUsableFolder(std::string_view folder)
{
    if (folder.empty())
        return false;
    // A folder of separators only ("\", "/", "\\") is the root, whose files are not ours.
    if (folder.find_first_not_of("\\/") == std::string_view::npos)
        return false;
    return folder.find("..") == std::string_view::npos;
}

std::string TempFileBase(std::string_view stored)
{
    return IsPlainFileName(stored) ? std::string(stored) : std::string(DefaultTempFileName);
}

std::string TempFileNumberText(std::string_view stored)
{
    return stored.empty() ? std::string(DefaultTempFileNumber) : std::string(stored);
}

std::string OverlayFileName(std::string_view base, std::string_view number)
{
    return std::string(base) + " " + std::string(number);
}

std::string NextTempFileNumber(std::string_view number)
{
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end == number.data())
        value = 0;
    const auto next = static_cast<std::uint16_t>(static_cast<std::uint16_t>(value) + 1U);
    return std::to_string(next);
}

std::string RestoreFailureText(std::string_view what)
{
    return "The factory defaults could not be restored completely: " + std::string(what)
            + " could not be deleted.";
}

std::string RefusedFolderText(std::string_view setting)
{
    return "The \"" + std::string(setting)
            + "\" folder of the settings is empty or not a folder of its own; nothing was "
              "deleted or saved there.";
}

bool IsMemoryDataLabel(std::string_view label)
{
    return platform::equalsIgnoringCase(label, "memory data");
}

std::string BaseName(std::string_view path)
{
    const std::size_t slash = path.find_last_of("\\/:");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return std::string(name);
}

WebLink WebLinkOf(int id)
{
    static constexpr WebLink Links[] = {
            {cmd::CM_WEBWHATSNEW, "Web What's New", "https://www.korvath.example/whatsnew"},
            {cmd::CM_WEBPRODUCTINFO, "Web Product Information",
             "https://www.korvath.example/products"},
            {cmd::CM_WEBFAQ, "Web FAQ", "https://www.korvath.example/faq"},
            {cmd::CM_WEBSUPPORT, "Web Technical Support", "https://www.korvath.example/support"},
            {cmd::CM_WEBHOME, "Web Home Page", "https://www.korvath.example/"},
    };
    for (const WebLink &link : Links) {
        if (link.id == id)
            return link;
    }
    return Links[4];
}

bool IsWebAddress(std::string_view address)
{
    std::string_view rest;
    if (startsWithIgnoringCase(address, "http://"))
        rest = address.substr(7);
    else if (startsWithIgnoringCase(address, "https://"))
        rest = address.substr(8);
    else
        return false;
    // A host must follow; blanks and control characters are no part of an address.
    if (rest.empty() || rest.front() == '/')
        return false;
    for (const char c : address) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

std::string BoundHeadingLine(std::string_view text)
{
    return std::string(text.substr(0, std::min(text.size(), HeadingLineLimit)));
}

std::string SavedCommentsTitle(std::string_view path)
{
    std::string title = "Comments from Test: \"" + BaseName(path) + "\"";
    if (title.size() > CommentsTitleBytes - 1)
        title.resize(CommentsTitleBytes - 1);
    return title;
}

std::string CommentsEditorText(const std::array<char, CommentsBlockBytes> &block)
{
    std::string text;
    for (std::size_t i = 0; i < block.size() && block[i] != '\0'; ++i) {
        if (block[i] == '\r' && i + 1 < block.size() && block[i + 1] == '\n')
            continue;
        text.push_back(block[i]);
    }
    return text;
}

void StoreCommentsEditorText(std::string_view text, std::array<char, CommentsBlockBytes> &block)
{
    block.fill('\0');
    std::size_t used = 0;
    const std::size_t limit = block.size() - 1;
    for (const char c : text) {
        if (c == '\n') {
            if (used + 2 > limit)
                break;
            block[used++] = '\r';
            block[used++] = '\n';
        } else if (c != '\r') {
            if (used + 1 > limit)
                break;
            block[used++] = c;
        }
    }
}

std::string ReadCommentsErrorText(std::int32_t code)
{
    return "Error " + std::to_string(code) + " reading comments file";
}

std::string WriteCommentsErrorText(std::int32_t code)
{
    return "Error " + std::to_string(code) + " writing comments file";
}

} // namespace appcmd
