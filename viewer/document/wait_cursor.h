#pragma once

// The wait cursor for as long as the object lives, over every window of the application; nothing
// without an application (the library operations also run where no window exists).
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool shown_;
};
