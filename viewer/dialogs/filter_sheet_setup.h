#pragma once

#include "viewer/dialogs/open_test_data_dialog.h"
#include "viewer/dialogs/save_file_dialog.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A specification channel of the shown test as its row shows it.
struct SpecChannel
{
    int channel = 0; // 77 to 99
    std::string name;
    float value = 0.0f;
    int decimals = 0;
};

// What the sheet's pages need to know of the shown test and of the viewer, gathered by the
// command before the sheet opens, so that the pages ask nothing of the library themselves.
struct FilterSheetSetup
{
    std::int32_t lineCount = 0; // comment lines included
    std::string sourcePath; // the shown file
    std::string lastFolder; // where Browse starts
    std::string configFolder; // where Load from File starts
    std::string testConfigName; // the loaded test's configuration, blanks trimmed
    std::vector<SpecChannel> specChannels; // the valid ones of 77 to 99, ascending
    SaveDialogRunner saveDialog; // Browse; Qt's file dialog when empty
    OpenDialogRunner openDialog; // Load from File; Qt's file dialog when empty
    std::function<void()> helpOpener; // the help file when empty
};
