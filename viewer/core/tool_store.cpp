#include "viewer/core/tool_store.h"

#include "platform/files.h"
#include "platform/registry.h"

namespace toolstore {

namespace {

bool openForWriting(platform::RegistryKey *key)
{
    return platform::RegistryKey::classesRoot().openKey(ToolsKeyPath,
                                                        platform::RegAccess::ReadWrite, key)
            == platform::RegStatus::Ok;
}

bool setText(const platform::RegistryKey &key, std::string_view name, std::string_view value)
{
    std::string data(value);
    data.push_back('\0');
    return key.setValue(name, platform::RegString, data) == platform::RegStatus::Ok;
}

} // namespace

std::string ToolValueText(std::string_view path, std::string_view parameters)
{
    std::string text(path);
    if (!parameters.empty()) {
        text.push_back('|');
        text.append(parameters);
    }
    return text;
}

bool WriteTool(std::string_view name, std::string_view value)
{
    platform::RegistryKey key;
    return openForWriting(&key) && setText(key, name, value);
}

bool RenameTool(std::string_view oldName, std::string_view newName, std::string_view value)
{
    platform::RegistryKey key;
    if (!openForWriting(&key))
        return false;
    if (!setText(key, newName, value))
        return false;
    if (!platform::equalsIgnoringCase(oldName, newName)) {
        // The tool is safe under its new name; a stale old entry is all a failure here leaves.
        key.deleteValue(oldName);
        return true;
    }
    if (oldName == newName)
        return true;
    // The same name in other letters: only a new entry takes the new spelling.
    if (key.deleteValue(oldName) != platform::RegStatus::Ok)
        return false;
    if (setText(key, newName, value))
        return true;
    setText(key, oldName, value);
    return false;
}

bool RemoveTool(std::string_view name)
{
    platform::RegistryKey key;
    if (!openForWriting(&key))
        return false;
    const platform::RegStatus status = key.deleteValue(name);
    return status == platform::RegStatus::Ok || status == platform::RegStatus::NotFound;
}

} // namespace toolstore
