/*
 * Keeps a map from command id to handler and rule and offers two ways to run an entry. Run goes
 * through IsEnabled, so the rule is asked right before the call; Invoke looks for the handler
 * alone.
 */
#include "viewer/core/command_table.h"

void CommandTable::Add(int id, Handler handler, Rule enabled)
{
    entries_[id] = Entry {std::move(handler), std::move(enabled)};
}

void CommandTable::AddRange(int first, int last, const Handler &handler, const Rule &enabled)
{
    for (int id = first; id <= last; ++id)
        Add(id, handler, enabled);
}

void CommandTable::Reserve(int id)
{
    // An id that is already entered keeps its handler and rule here, whereas Add replaces both.
    entries_.try_emplace(id);
}

bool CommandTable::Holds(int id) const
{
    return entries_.count(id) != 0;
}

bool CommandTable::IsEnabled(int id) const
{
    const auto found = entries_.find(id);
    if (found == entries_.end() || !found->second.handler)
        return false;
    return !found->second.enabled || found->second.enabled();
}

bool CommandTable::Run(int id) const
{
    if (!IsEnabled(id))
        return false;
    // A handler may change the table (the Tools menu is rebuilt by a command), so it runs from
    // a copy.
    const Handler handler = entries_.at(id).handler;
    handler(id);
    return true;
}

bool CommandTable::Invoke(int id) const
{
    const auto found = entries_.find(id);
    if (found == entries_.end() || !found->second.handler)
        return false;
    // A copy for the same reason as in Run.
    const Handler handler = found->second.handler;
    handler(id);
    return true;
}
