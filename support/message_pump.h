#pragma once

// For a caller that waits for something another program does (a started program's window, an
// answer): keeps the calling thread's messages flowing while it waits.

// When a message of the calling thread is waiting, removes it and runs it in its window's
// procedure; true. When none is waiting, blocks until one arrives and returns without running
// it; false. Messages sent by other threads or processes are answered in either case. A quit
// request that it meets is put back, so that the loop around the caller still ends.
bool PumpOneMessage();
