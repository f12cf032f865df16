#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The rules that enable, check and name the viewer's commands (menu items and tool-bar
// buttons) from what the viewer holds at the moment the menu opens. The data window gathers
// the facts; the rules themselves need nothing but the facts.
namespace cmdenable {

inline constexpr std::int32_t LiveLinkStatus = 101;
inline constexpr std::int32_t NoControllerSystemType = 99;

struct ViewerFacts
{
    bool applicationExists = false;
    bool labelShown = false; // the application's shown-file label is not empty
    std::int32_t linkStatus = 0; // as the refresh timer last read it
    std::int32_t remoteLineCount = 0;
    std::int32_t systemType = 0;
    bool savedFileShown = false;
    std::int32_t lineCount = 0;
    bool autoRefresh = false;
    bool promptBeforePrint = false;
    bool promptBeforeSave = false;
    bool plotWhenViewing = false;
    bool autoOpenData = false;
    bool autoOverlayData = false;
    bool promptDeleteAveraged = false;
    std::array<int, 10> pageChannels {}; // channels of each page
    bool lumaroEnabled = false;
    bool databaseOn = false;
    bool addToDatabasePrompt = false;
    bool userAccessComms = false; // user access bit 1
    bool shiftHeld = false;
    bool plotWindowOpen = false;
    bool columnWindowOpen = false;
};

struct CommandState
{
    bool enabled = true;
    std::optional<bool> checked; // unset: the item keeps no check mark of its own
    std::optional<std::string> text; // unset: the item keeps its text
};

// The link is up and the controller holds recorded lines, or there is no controller (system
// type 99), whose example data stand for them.
bool Savable(const ViewerFacts &facts);

// The state of one command id; ids without a rule are always enabled.
CommandState CommandEnable(int id, const ViewerFacts &facts);

} // namespace cmdenable
