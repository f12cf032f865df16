#pragma once

// Ends the viewer's main loop with the exit code when ostrelApp::Run is in it, and does nothing
// otherwise: a viewer driven without its loop (tests, tools) closes its windows too, and asking
// Qt to end a loop that is not running would make the next loop of the thread end at once.
void EndApplicationLoop(int exitCode);
