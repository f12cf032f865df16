#pragma once

#include <functional>
#include <map>

// The commands of a window's menu, keys and tool bar: for each command id the handler that
// carries it out and the rule that says whether it can run now. An id entered without a
// handler belongs to a part of the viewer that is not built yet: the menu shows it, disabled,
// and it does nothing. An id without an entry is no command of the window.
class CommandTable
{
public:
    using Handler = std::function<void(int id)>;
    using Rule = std::function<bool()>;

    // The handler is given the id, so that one handler serves several commands. Without a rule
    // the command is always enabled.
    void Add(int id, Handler handler, Rule enabled = {});
    // first to last, both included.
    void AddRange(int first, int last, const Handler &handler, const Rule &enabled = {});
    // A command that the window has but does not carry out yet.
    void Reserve(int id);

    bool Holds(int id) const;
    // Held, with a handler, and its rule (if any) says yes.
    bool IsEnabled(int id) const;
    // Runs the command when it is enabled; false when it is not.
    bool Run(int id) const;
    // Runs the command whatever its rule says, as a command posted by another window runs;
    // false when it has no handler.
    bool Invoke(int id) const;

private:
    struct Entry
    {
        Handler handler;
        Rule enabled;
    };
    std::map<int, Entry> entries_;
};
