#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

// The settings of an open dialog, kept between uses.
struct OpenFileData
{
    std::string filter; // "text|pattern|text|pattern|..."
    std::string defaultExtension;
    std::string initialFolder;
    std::string fileName; // in: proposed; out: chosen
};

// Runs an open dialog on the data with the title; true on OK with data.fileName the chosen
// path. The viewer shows a file dialog; tests put in their own choice.
using OpenDialogRunner = std::function<bool(OpenFileData &data, const std::string &title)>;

// The open dialogs for test data files: View Saved Test's and the multi-file one of the overlay.

// The four kinds of test data, in the desktop's filter form: text|patterns|text|patterns|...
inline constexpr std::string_view TestDataFilter
        = "Test data (*.QKD)|*.qkd|Raw data (*.0\?\?)|*.0\?\?|Post mortem (*.QKP)|*.qkp|"
          "All data (*.QKD, *.0\?\?, *.QKP)|*.qkd;*.0\?\?;*.qkp|";

// A filter of the desktop's form as Qt's name filters ("text (patterns);;..."): the text loses
// a parenthesised list at its end, the patterns (";"-separated) are listed after it with blanks,
// each followed by its upper-case form when that differs, since the file system here tells case
// apart. An entry without patterns is left out.
std::string QtNameFilters(std::string_view desktopFilter);

// Chosen files as the desktop's open dialog lists them: one file as its path alone, several as
// their folder (without a closing separator) and their names; each entry ended by a zero byte
// and the list by one more. Empty for no file. Names are taken in the first file's folder;
// files of another folder (which a file dialog never gives) are left out.
std::string DesktopNameList(const std::vector<std::string> &paths);

// Runs an open dialog on the data: its filter, default extension, initial folder and proposed
// name; the existing files chosen come back as paths (one unless severalFiles), and a single
// choice also as data.fileName. False when cancelled.
using FileListDialogRunner
        = std::function<bool(OpenFileData &data, const std::string &title, bool severalFiles,
                             std::vector<std::string> &chosen)>;

// The runner that shows Qt's file dialog, owned by the parent; filterIndex picks the filter it
// opens with (the first without one).
bool RunFileDialog(QWidget *parent, OpenFileData &data, const std::string &title,
                   bool severalFiles, std::vector<std::string> &chosen, int filterIndex = -1);

// The open dialog for test data: the test data filter, default extension "qkd", the initial
// folder given (else the active system's "Data"), the proposed name the active system's
// "Last Save FName" when it is set. The chosen files as DesktopNameList gives them; empty when
// cancelled. The runner empty: Qt's file dialog.
std::string OpenTestDataDialog(QWidget *owner, const std::string &title, bool severalFiles,
                               const char *initialFolder, const FileListDialogRunner &runner = {});
