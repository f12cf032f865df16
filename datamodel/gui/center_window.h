#pragma once

class QWidget;

// Moves a top-level window, keeping its size and stacking order, so that its frame's left edge
// is at (screen width - window width) / 2 and its top at (screen height - window height) / 2,
// halves rounded toward zero, on the primary screen. A null window is left alone.
void CenterWindowOnScreen(QWidget *window);

// The window centred so each time it is shown by the program (not when the window system
// restores it), once it has its size, as the suite's dialogs do at set-up.
void CenterOnShow(QWidget *window);
