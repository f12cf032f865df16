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
inline constexpr std::uint32_t ShowScreenMessage = 0x73C;
inline constexpr std::uint32_t PostProcessMessage = 0x8E4;
inline constexpr std::uint32_t ColumnWindowMessage = 0x8E6;
inline constexpr std::uint32_t HeadingsMessage = 0x8F2;
inline constexpr std::uint32_t ChannelOrderDialogMessage = 0x909;
inline constexpr std::uint32_t SpecDialogMessage = 0x90A;
inline constexpr std::uint32_t TileMessage = 0x90C;
inline constexpr std::uint32_t BuildPlotMessage = 0xA0B;
inline constexpr std::uint32_t RenameScreensMessage = 0xA1E;
inline constexpr std::uint32_t ApplySettingsMessage = 0xA20;
inline constexpr std::uint32_t SetupDoneMessage = 0xA35;
inline constexpr std::uint32_t RecalcColumnsMessage = 2705;

// The rest of the data window's messages: from the viewer's own windows and from the suite's
// other programs. Those marked "pointer" carry a text or a buffer and are honoured only from
// the viewer's own process.
inline constexpr std::uint32_t ActivatePendingMessage = platform::WM_USER + 8;
inline constexpr std::uint32_t SaveCurrentTestMessage = platform::WM_USER + 11;
inline constexpr std::uint32_t ViewPrintFileMessage = platform::WM_USER + 12; // pointer
inline constexpr std::uint32_t TileFromDataMessage = platform::WM_USER + 14;
inline constexpr std::uint32_t RemoteViewCurrentMessage = platform::WM_USER + 21;
inline constexpr std::uint32_t RemoteSaveViewMessage = platform::WM_USER + 22;
inline constexpr std::uint32_t RemoteSavePrintMessage = platform::WM_USER + 23;
inline constexpr std::uint32_t RemoteSavePrintViewMessage = platform::WM_USER + 24;
inline constexpr std::uint32_t RemoteSaveOverlayMessage = platform::WM_USER + 25;
inline constexpr std::uint32_t RemotePrintSavedMessage = platform::WM_USER + 26;
inline constexpr std::uint32_t RemoteOverlaySavedMessage = platform::WM_USER + 27;
inline constexpr std::uint32_t ViewPrintInternalFileMessage = platform::WM_USER + 49;
inline constexpr std::uint32_t ViewPrintNotifyMessage = platform::WM_USER + 52;
inline constexpr std::uint32_t OverlayInternalFileMessage = platform::WM_USER + 53;
inline constexpr std::uint32_t OverlayCurrentTestMessage = platform::WM_USER + 56;
inline constexpr std::uint32_t FileRenamedMessage = 0x4F4;
inline constexpr std::uint32_t ChannelOrderAppliedMessage = 0x73B;
inline constexpr std::uint32_t SelectPageMessage = 0x73D;
inline constexpr std::uint32_t SpecOrderAppliedMessage = 0x73E;
inline constexpr std::uint32_t AverageTestsMessage = 0x8E7;
inline constexpr std::uint32_t TogglePromptDeleteMessage = 0x8E8;
inline constexpr std::uint32_t PlotColorModeMessage = 0x8EE;
inline constexpr std::uint32_t PlotCompareModeMessage = 0x8EF;
inline constexpr std::uint32_t NoActionMessage = 0x90B;
inline constexpr std::uint32_t GetFilePathMessage = 0x90D; // pointer: the path is written there
inline constexpr std::uint32_t GetLineCountMessage = 0x90E;
inline constexpr std::uint32_t GetDataKindMessage = 0x90F;
inline constexpr std::uint32_t OverlayFilesMessage = 0x97E; // pointer (or none)
inline constexpr std::uint32_t PlotToggleAllMessage = 0xA00;
inline constexpr std::uint32_t PlotZoomMessage = 0xA05;
inline constexpr std::uint32_t PlotClearAllMessage = 0xA12;
inline constexpr std::uint32_t PlotMaximumsMessage = 0xA82;
// The DDE service's commands, DdeCommandMessage + the command's index (OPEN 0 ... OVERLAY 5);
// pointer.
inline constexpr std::uint32_t DdeCommandMessage = 0x1194;
inline constexpr std::uint32_t DdeOpenMessage = DdeCommandMessage + 0;
inline constexpr std::uint32_t DdeOverlayMessage = DdeCommandMessage + 5;
// The plot window's commands that the forwarded colour and compare modes become.
inline constexpr int PlotColorModeCommand = 7890;
inline constexpr int PlotCompareModeCommand = 6013;

} // namespace viewermsg
