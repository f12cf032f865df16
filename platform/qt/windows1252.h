#pragma once

#include <QString>

#include <string_view>

namespace platform::qt {

// The suite's texts are bytes of the Windows-1252 code page; Qt shows Unicode. Bytes 0x80 to
// 0x9F take the code page's letters and signs; the five bytes it leaves unassigned (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) become the control characters of the same value, so no byte is lost.
QString fromWindows1252(std::string_view bytes);

} // namespace platform::qt
