/*
 * Writes and removes the classes-root keys that tie an extension to a type key and its verb
 * commands. Registration checks the names, claims the extension key, writes the type's texts one
 * after another through SetClassesRootValue, and calls the installed hook once the last write has
 * succeeded. Removal finds the type key by deriving its name again, so both directions must go
 * through typeName. The hook is the only state the calls share, and a mutex guards it.
 */
#include "support/file_types.h"

#include "platform/registry.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

using platform::RegistryKey;
using platform::RegStatus;

namespace {

std::mutex hookMutex;
AssociationsChangedHook associationsChanged;

void notifyAssociationsChanged()
{
    // Copied under the lock and called after its release: a hook that calls
    // setAssociationsChangedHook would otherwise wait for a mutex its own thread holds.
    AssociationsChangedHook hook;
    {
        std::lock_guard lock(hookMutex);
        hook = associationsChanged;
    }
    if (hook)
        hook();
}

// Names become parts of key paths: a '\' in them would reach keys of other types, and an empty
// verb would name the whole "shell" key.
bool isKeyName(std::string_view name)
{
    return !name.empty() && name.find('\\') == std::string_view::npos;
}

bool isExtension(std::string_view extension)
{
    // The size counts bytes without the leading dot: "txt" passes, while ".txt" and "jpeg" have
    // four and are refused.
    return extension.size() <= 3 && isKeyName(extension);
}

std::string typeName(std::string_view extension)
{
    return std::string(extension) + "_auto_file";
}

bool setText(std::string_view keyPath, std::string_view text)
{
    // The extra one asks for the terminator: "abc" goes out with length 4.
    return SetClassesRootValue(keyPath, text, text.size() + 1);
}

} // namespace

AssociationsChangedHook setAssociationsChangedHook(AssociationsChangedHook hook)
{
    std::lock_guard lock(hookMutex);
    // Handing back the old hook lets a caller restore it later; installing an empty function turns
    // the notification off.
    return std::exchange(associationsChanged, std::move(hook));
}

bool SetClassesRootValue(std::string_view keyPath, std::string_view text, std::size_t length)
{
    if (length > text.size() + 1)
        return false;
    // A string_view need not have a zero byte behind it, so the terminator is appended here and
    // never read from beyond the text. For "abc", length 2 stores "ab", 3 stores "abc" and 4
    // stores "abc" with the zero.
    std::string data(text.substr(0, std::min(length, text.size())));
    if (length > text.size())
        data += '\0';
    RegistryKey key;
    if (RegistryKey::classesRoot().createKey(keyPath, platform::RegAccess::ReadWrite, &key)
        != RegStatus::Ok)
        return false;
    return key.setValue("", platform::RegString, data) == RegStatus::Ok;
}

bool RegisterFileType(std::string_view extension, std::string_view verb,
                      std::string_view programPath, std::optional<std::string_view> description,
                      std::optional<std::string_view> iconFile, int iconIndex, bool overwrite,
                      bool dde, std::string_view ddeService, std::string_view ddeTopic,
                      std::string_view ddeExecute, std::string_view ddeExecuteNotRunning)
{
    if (!isExtension(extension) || !isKeyName(verb))
        return false;

    const std::string type = typeName(extension);
    RegistryKey extensionKey;
    platform::RegDisposition disposition = platform::RegDisposition::OpenedExisting;
    if (RegistryKey::classesRoot().createKey("." + std::string(extension),
                                             platform::RegAccess::ReadWrite, &extensionKey,
                                             &disposition)
        != RegStatus::Ok)
        return false;
    // The first registration creates the extension key, so adding a second verb to the same
    // extension needs overwrite as well.
    if (disposition != platform::RegDisposition::CreatedNew && !overwrite)
        return false;
    // This write goes straight to the open key and not through setText, so it has to add the
    // terminator itself.
    if (extensionKey.setValue("", platform::RegString, type + '\0') != RegStatus::Ok)
        return false;

    // No description leaves the type key's default value alone; an empty one is still written, as
    // a lone terminator.
    if (description && !setText(type, *description))
        return false;
    // File and index are joined by a comma: "app.ico" and 2 are stored as "app.ico,2".
    if (iconFile
        && !setText(type + "\\DefaultIcon",
                    std::string(*iconFile) + ',' + std::to_string(iconIndex)))
        return false;

    // For "txt" and "open" this is "txt_auto_file\shell\open"; the command and DDE keys hang below
    // it.
    const std::string verbKey = type + "\\shell\\" + std::string(verb);
    if (!dde) {
        if (!setText(verbKey + "\\command", std::string(programPath) + " \"%1\""))
            return false;
    } else {
        const std::string ddeKey = verbKey + "\\ddeexec";
        if (!setText(verbKey + "\\command", programPath) || !setText(ddeKey, ddeExecute)
            || !setText(ddeKey + "\\Application", ddeService)
            || !setText(ddeKey + "\\topic", ddeTopic)
            || !setText(ddeKey + "\\ifexec", ddeExecuteNotRunning))
            return false;
    }
    notifyAssociationsChanged();
    return true;
}

bool UnregisterFileType(std::string_view extension, std::optional<std::string_view> verb)
{
    if (!isExtension(extension) || (verb && !isKeyName(*verb)))
        return false;
    const RegistryKey root = RegistryKey::classesRoot();
    const std::string type = typeName(extension);
    bool deleted = false;
    if (verb) {
        // The extension key and the type's other verbs stay, even when this was the last verb.
        deleted = root.deleteKey(type + "\\shell\\" + std::string(*verb)) == RegStatus::Ok;
    } else {
        // Both go even when the first is missing, so that a half registration is cleared.
        const bool extensionDeleted
                = root.deleteKey("." + std::string(extension)) == RegStatus::Ok;
        // deleteKey stands left of the && so that it runs whatever became of the extension key;
        // swapping the operands would skip it after a failure.
        deleted = root.deleteKey(type) == RegStatus::Ok && extensionDeleted;
    }
    if (deleted)
        notifyAssociationsChanged();
    return deleted;
}
