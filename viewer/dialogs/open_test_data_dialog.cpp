/*
 * Lets the user choose test data files and packs the choice into one string with zero bytes
 * between the entries. OpenTestDataDialog fills an OpenFileData, hands it to the given runner or
 * else to RunFileDialog, and passes the chosen paths to DesktopNameList. RunFileDialog gets its
 * filters from QtNameFilters, which cuts the desktop's filter text up with splitAt. The defaults
 * come from the global Mx610, which may be null. Cancelling and choosing nothing both end as an
 * empty string.
 */
#include "viewer/dialogs/open_test_data_dialog.h"

#include "viewer/core/viewer_globals.h"

#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/qt/windows1252.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include <algorithm>
#include <filesystem>

namespace {

// Empty parts are kept: "a|b|" gives "a", "b" and "", and an empty text gives one empty part. The
// parts are views into the text, so its characters must outlive them.
std::vector<std::string_view> splitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // With no separator left, find gives npos and min turns it into the text's end; start then
        // passes the size and the loop stops.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string upperCase(std::string_view text)
{
    std::string upper(text);
    for (char &c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// The text without a parenthesised list at its end (and the blanks before it).
std::string_view withoutPatternList(std::string_view text)
{
    if (!text.empty() && text.back() == ')') {
        const std::size_t open = text.rfind('(');
        if (open != std::string_view::npos) {
            text = text.substr(0, open);
            while (!text.empty() && text.back() == ' ')
                text.remove_suffix(1);
        }
    }
    return text;
}

} // namespace

std::string QtNameFilters(std::string_view desktopFilter)
{
    const std::vector<std::string_view> parts = splitAt(desktopFilter, '|');
    std::string filters;
    // Texts and patterns come in pairs, and an unpaired last part is ignored. TestDataFilter ends
    // in "|", so it splits into 9 parts: 4 pairs and an empty part that is skipped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (const std::string_view pattern : splitAt(parts[i + 1], ';')) {
            if (pattern.empty())
                continue;
            patterns += (patterns.empty() ? "" : " ") + std::string(pattern);
            const std::string upper = upperCase(pattern);
            if (upper != pattern)
                patterns += " " + upper;
        }
        if (patterns.empty())
            continue;
        if (!filters.empty())
            filters += ";;";
        std::string_view text = withoutPatternList(parts[i]);
        filters += std::string(text) + (text.empty() ? "(" : " (") + patterns + ")";
    }
    return filters;
}

std::string DesktopNameList(const std::vector<std::string> &paths)
{
    if (paths.empty())
        return {};
    std::string list;
    if (paths.size() == 1) {
        list = paths.front();
        list += '\0';
        list += '\0';
        return list;
    }
    // For /d/a.qkd and /d/b.qkd the entries are "/d", "a.qkd" and "b.qkd". The zero bytes are part
    // of the string, so a reader must go by its size: c_str() read as plain text ends after the
    // first entry.
    const std::filesystem::path folder = std::filesystem::path(paths.front()).parent_path();
    list = folder.string();
    list += '\0';
    for (const std::string &path : paths) {
        const std::filesystem::path file(path);
        if (file.parent_path() != folder)
            continue;
        list += file.filename().string();
        list += '\0';
    }
    list += '\0';
    return list;
}

bool RunFileDialog(QWidget *parent, OpenFileData &data, const std::string &title,
                   bool severalFiles, std::vector<std::string> &chosen, int filterIndex)
{
    using platform::qt::fromWindows1252;
    QFileDialog dialog(parent, fromWindows1252(title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(severalFiles ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters
            = fromWindows1252(QtNameFilters(data.filter)).split(QStringLiteral(";;"));
    dialog.setNameFilters(filters);
    // An index outside the list, such as the default -1, leaves the dialog on its own first
    // filter.
    if (filterIndex >= 0 && filterIndex < filters.size())
        dialog.selectNameFilter(filters.at(filterIndex));
    dialog.setDefaultSuffix(fromWindows1252(data.defaultExtension));
    if (!data.initialFolder.empty())
        dialog.setDirectory(QFile::decodeName(platform::nativePath(data.initialFolder).c_str()));
    if (!data.fileName.empty())
        dialog.selectFile(QFile::decodeName(data.fileName.c_str()));
    // Cleared before the dialog runs, so a cancelled call never leaves an earlier choice behind.
    chosen.clear();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Paths are kept as the file system's own bytes, so that the library opens what was chosen.
    for (const QString &file : dialog.selectedFiles())
        chosen.push_back(QFile::encodeName(file).toStdString());
    if (chosen.empty())
        return false;
    if (!severalFiles)
        data.fileName = chosen.front();
    return true;
}

std::string OpenTestDataDialog(QWidget *owner, const std::string &title, bool severalFiles,
                               const char *initialFolder, const FileListDialogRunner &runner)
{
    OpenFileData data;
    data.filter = std::string(TestDataFilter);
    data.defaultExtension = "qkd";
    // A null and an empty folder count the same: both fall back to the stored one.
    if (initialFolder != nullptr && *initialFolder != '\0')
        data.initialFolder = initialFolder;
    else if (Mx610 != nullptr)
        data.initialFolder = regparam::Read(*Mx610, regparam::Data);
    if (Mx610 != nullptr)
        data.fileName = regparam::Read(*Mx610, regparam::LastSaveFName);

    std::vector<std::string> chosen;
    const bool accepted = runner ? runner(data, title, severalFiles, chosen)
                                 : RunFileDialog(owner, data, title, severalFiles, chosen);
    if (!accepted)
        return {};
    // A runner put in by the caller may return more than was asked for; a single choice keeps the
    // first path.
    if (!severalFiles && chosen.size() > 1)
        chosen.resize(1);
    return DesktopNameList(chosen);
}
