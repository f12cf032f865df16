/*
 * Builds the captions, question and error texts of the channel order dialogs, and decides from a
 * path whether a file may be used. The path functions work on the part after the last separator,
 * so a dot in a folder name is no extension. A file check becomes a result code through
 * FileCheckCode, and such codes index the two error tables. PathExtension and PathBaseName return
 * views into the caller's path, which must outlive them.
 */
#include "viewer/core/channel_order_texts.h"

#include "datamodel/text_helpers.h"
#include "platform/files.h"
#include "support/file_helpers.h"

#include <cstdio>

namespace channelordertext {

namespace {

std::string_view fileName(std::string_view path)
{
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

} // namespace

std::string ChannelButtonCaption(std::string_view name, int channel)
{
    std::string caption = PadDisplayText(TrimText(name), CaptionNameWidth, true);
    // A channel number is 16 bits; "[%3d]" of it is at most seven characters.
    char number[16];
    // The mask bounds the number whatever the int holds: 7 gives "[  7]" and -1 gives "[65535]".
    std::snprintf(number, sizeof number, "[%3d]", channel & 0xFFFF);
    caption += number;
    return caption;
}

std::string_view PathExtension(std::string_view path)
{
    const std::string_view name = fileName(path);
    // The last dot counts: "a.b.qkd" has the extension ".qkd" and the base name "a.b", while
    // ".tgp" is all extension with an empty base name.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string_view PathBaseName(std::string_view path)
{
    const std::string_view name = fileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string_view FileKindName(std::string_view path)
{
    const std::string_view extension = PathExtension(path);
    for (const FileKind &kind : ChannelOrderFileKinds) {
        if (platform::equalsIgnoringCase(kind.extension, extension))
            return kind.name;
    }
    return ChannelOrderFileKinds.front().name;
}

// FileKindName answers "Test Group" for an unknown extension too, so it can't stand in for this
// test.
bool IsChannelOrderFile(std::string_view path)
{
    const std::string_view extension = PathExtension(path);
    for (const FileKind &kind : ChannelOrderFileKinds) {
        if (platform::equalsIgnoringCase(kind.extension, extension))
            return true;
    }
    return false;
}

std::string ChannelOrderQuestion(std::string_view kind, std::string_view target)
{
    const std::string_view name = PathBaseName(target);
    std::string question;
    question.reserve(MaxQuestionLength);
    const auto quoted = [&] {
        question += kind;
        question += " \"";
        question += name;
        question += '"';
    };
    question += "Update ";
    quoted();
    question += " with current Channel Order settings?\n\n"
                "Answering OK will make the current Channel Order changes PERMANENT for ";
    quoted();
    question += '.';
    // The name appears twice, so each extra character lengthens the question by two; the cut takes
    // the closing words first.
    if (question.size() > MaxQuestionLength)
        question.resize(MaxQuestionLength);
    return question;
}

std::string_view WriteErrorText(std::int32_t code)
{
    // The range is tested while the code is still signed, so a negative one can't turn into a
    // large index; 0 to 6 have a text.
    if (code < 0 || code >= static_cast<std::int32_t>(ChannelOrderErrorTexts.size()))
        return UnknownErrorText;
    return ChannelOrderErrorTexts[static_cast<std::size_t>(code)];
}

std::string_view LoadErrorText(std::int32_t code)
{
    if (code < 0 || code >= static_cast<std::int32_t>(ChannelOrderLoadErrorTexts.size()))
        return UnknownErrorText;
    return ChannelOrderLoadErrorTexts[static_cast<std::size_t>(code)];
}

FileCheck CheckChannelOrderFile(std::string_view path, bool activeTestGroup)
{
    // The order decides what is reported: an overlong path is refused before the disk is asked,
    // and a missing file of a foreign kind counts as Missing, not WrongKind.
    if (path.size() > MaxPathLength)
        return FileCheck::TooLong;
    if (path.empty() || !FileExists(path))
        return FileCheck::Missing;
    if (!activeTestGroup && !IsChannelOrderFile(path))
        return FileCheck::WrongKind;
    return FileCheck::Ok;
}

std::int32_t FileCheckCode(FileCheck check)
{
    switch (check) {
    case FileCheck::Ok:
        return ResultOk;
    case FileCheck::WrongKind:
        return ResultInvalidType;
    // Both share the open-failed code, so the caller can't tell them apart from the code alone.
    case FileCheck::TooLong:
    case FileCheck::Missing:
        break;
    }
    return ResultOpenFailed;
}

} // namespace channelordertext
