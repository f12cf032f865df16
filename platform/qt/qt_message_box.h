#pragma once

#include "platform/message_box.h"

namespace platform::qt {

// Shows the box as a Qt message box: the caption and text (Windows-1252 bytes, shown as plain
// text), the buttons and icon of the style, the focus on its default button; application modal.
// Gives the id of the button chosen (IDOK, IDYES, ...). Escape, closing the box, or a box ended
// without a click choose the refusing button of the group (Cancel, else No, else Abort), or the
// one button of an OK box.
//
// Boxes are widgets of the application's GUI thread: from any other thread the box is shown
// there and the caller waits for the answer. Without a QApplication the box goes to the debugger
// output and answers its default button.
int showMessageBox(const MessageBoxRequest &request);

// Makes showMessageBox the sink for every message box of the process; gives back the sink it
// replaced (empty for the default), so that a caller can put it back.
MessageBoxSink installMessageBoxSink();

} // namespace platform::qt
