#pragma once

#include "platform/message.h"

#include <cstdint>

// The viewer's private window messages and the command ids that travel as messages.
namespace viewermsg {

// From other programs to the main frame: wParam 1 views the current test, 2 opens View Saved
// Test.
inline constexpr std::uint32_t RemoteViewMessage = platform::WM_USER + 2;
inline constexpr std::uint32_t ViewFileMessage = platform::WM_USER + 10;
inline constexpr std::uint32_t PlotWindowMessage = platform::WM_USER + 13;
inline constexpr std::uint32_t ViewInternalFileMessage = platform::WM_USER + 47;
inline constexpr std::uint32_t MainFileChangedMessage = 0x4F2;
inline constexpr std::uint32_t ColumnWindowMessage = 0x8E6;
inline constexpr std::uint32_t ChannelOrderDialogMessage = 0x909;
inline constexpr std::uint32_t SpecDialogMessage = 0x90A;
inline constexpr std::uint32_t TileMessage = 0x90C;
inline constexpr std::uint32_t BuildPlotMessage = 0xA0B;
inline constexpr std::uint32_t RenameScreensMessage = 0xA1E;
inline constexpr std::uint32_t ApplySettingsMessage = 0xA20;
inline constexpr std::uint32_t SetupDoneMessage = 0xA35;
inline constexpr std::uint32_t RecalcColumnsMessage = 2705;

} // namespace viewermsg
