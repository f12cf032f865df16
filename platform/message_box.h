#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Message boxes raised by code that has no window of its own (the library, the support routines,
// the binding). They go to a replaceable sink: by default the box is written to stderr and
// answered with its default button, the viewer installs a real box, tests install a recorder.
namespace platform {

// Style bits and answers with the desktop system's values, as the suite's code passes them.
constexpr std::uint32_t MB_OK = 0x0;
constexpr std::uint32_t MB_OKCANCEL = 0x1;
constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr std::uint32_t MB_YESNOCANCEL = 0x3;
constexpr std::uint32_t MB_YESNO = 0x4;
constexpr std::uint32_t MB_RETRYCANCEL = 0x5;
constexpr std::uint32_t MB_CANCELTRYCONTINUE = 0x6;
constexpr std::uint32_t MB_TYPEMASK = 0xF;

constexpr std::uint32_t MB_ICONHAND = 0x10;
constexpr std::uint32_t MB_ICONERROR = MB_ICONHAND;
constexpr std::uint32_t MB_ICONSTOP = MB_ICONHAND;
constexpr std::uint32_t MB_ICONQUESTION = 0x20;
constexpr std::uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr std::uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr std::uint32_t MB_ICONASTERISK = 0x40;
constexpr std::uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr std::uint32_t MB_ICONMASK = 0xF0;

constexpr std::uint32_t MB_DEFBUTTON1 = 0x0;
constexpr std::uint32_t MB_DEFBUTTON2 = 0x100;
constexpr std::uint32_t MB_DEFBUTTON3 = 0x200;
constexpr std::uint32_t MB_DEFMASK = 0xF00;

constexpr std::uint32_t MB_APPLMODAL = 0x0;
constexpr std::uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr std::uint32_t MB_TASKMODAL = 0x2000;
constexpr std::uint32_t MB_SETFOREGROUND = 0x10000;
constexpr std::uint32_t MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// One box as its caller asked for it; text and caption are the caller's bytes, unconverted.
struct MessageBoxRequest
{
    std::string text;
    std::string caption;
    std::uint32_t style = MB_OK;
};

// The answer is the id of the button chosen.
using MessageBoxSink = std::function<int(const MessageBoxRequest &)>;

// The buttons of the style's button group, left to right. A group the system does not know
// shows OK alone.
std::vector<int> messageBoxButtons(std::uint32_t style);

// The button that has the focus when the box opens: the one chosen by MB_DEFBUTTONn when the
// box has that many buttons, else the first.
int defaultMessageBoxAnswer(std::uint32_t style);

// Shows the box through the current sink and gives its answer. Safe from any thread; the sink
// runs outside any lock, so it may itself raise boxes or replace the sink.
int messageBox(std::string_view text, std::string_view caption, std::uint32_t style);

// Installs a sink and gives back the one it replaces (empty for the default). An empty function
// restores the default.
MessageBoxSink setMessageBoxSink(MessageBoxSink sink);

} // namespace platform
