/*
 * Reads and writes typed registry values, with all helpers going through SuiteRegistryValue. A
 * reader's default travels in the buffer that also receives the result, so one call can store a
 * missing value and return it. The string helpers add terminator handling around this: one is
 * appended before a write, and the text is cut at the first one after a read. After a failed read
 * a string comes back empty, but binary data keeps the default.
 */
#include "support/registry_values.h"

#include <algorithm>
#include <limits>

using platform::RegistryKey;
using platform::RegStatus;

namespace {

std::string_view upToTerminator(std::string_view text)
{
    // find gives npos when there is no terminator; min turns that into the whole length.
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

bool readString(const RegistryKey *rootKey, std::string_view path, std::string_view valueName,
                std::string &text, std::uint32_t size, bool writeDefault)
{
    if (size == 0) {
        // Not even the terminator fits.
        text.clear();
        return false;
    }
    // The default as the caller's buffer would hold it: its text, cut to leave room for the
    // terminator, and the one terminator; never the rest of the buffer.
    std::string_view given = upToTerminator(text);
    // size is at least 1 here, so size - 1 cannot wrap. With size 4 the default "abcdef" becomes
    // "abc" plus the terminator.
    std::string buffer(given.substr(0, std::min<std::size_t>(given.size(), size - 1)));
    buffer += '\0';
    if (!SuiteRegistryValue(rootKey, path, valueName, buffer, true, size, platform::RegString,
                            writeDefault)) {
        text.clear();
        return false;
    }
    // A value stored without a terminator is accepted while there is room left for one: with size
    // 4, a bare "abc" is read and a bare "abcd" is refused.
    std::size_t end = buffer.find('\0');
    if (end == std::string::npos && buffer.size() >= size) {
        // Stored without a terminator and filling the whole buffer: the caller would get a
        // text with no end, so it counts as too large.
        text.clear();
        return false;
    }
    text = buffer.substr(0, std::min(end, buffer.size()));
    return true;
}

} // namespace

bool SuiteRegistryValue(const RegistryKey *rootKey, std::string_view subkeyOrPath,
                        std::string_view valueName, std::string &buffer, bool read,
                        std::uint32_t size, std::uint32_t type, bool writeDefault)
{
    RegistryKey root = rootKey ? *rootKey : RegistryKey::classesRoot();
    std::string path;
    if (rootKey) {
        path = subkeyOrPath;
    } else {
        path = SuiteRootKey;
        path += '\\';
        path += subkeyOrPath;
    }

    RegistryKey key;
    RegStatus opened = root.createKey(path, platform::RegAccess::ReadWrite, &key);
    // A read-only store still answers reads; only the default write-back is lost.
    if (opened == RegStatus::AccessDenied && read)
        opened = root.openKey(path, platform::RegAccess::Read, &key);
    if (opened != RegStatus::Ok)
        return false;

    // A size beyond the buffer's end is capped by substr. The view points into buffer, so buffer
    // must not change until the bytes have been written.
    std::string_view bytes = std::string_view(buffer).substr(0, size);
    if (!read)
        return key.setValue(valueName, type, bytes) == RegStatus::Ok;

    platform::RegValue value;
    RegStatus status = key.readValue(valueName, &value);
    // When the key is not writable this block is skipped, the status stays NotFound and the check
    // below answers false.
    if (status == RegStatus::NotFound && writeDefault && key.writable()) {
        bool written = false;
        // A plain setValue could overwrite what another process stored since the read above.
        if (key.setValueIfAbsent(valueName, type, bytes, &written) != RegStatus::Ok)
            return false;
        if (written) {
            // Leaves the caller with exactly what was stored: a ten-byte default with size 4
            // shrinks to four bytes.
            buffer.resize(bytes.size());
            return true;
        }
        // Another process stored its default first; that one is the value now.
        status = key.readValue(valueName, &value);
    }
    // Judges the first read as well as the one after a lost race. Type and size are checked before
    // buffer is touched, so a refused value leaves the default intact.
    if (status != RegStatus::Ok || value.type != type || value.data.size() > size)
        return false;
    buffer = std::move(value.data);
    return true;
}

bool GetSuiteRegString(std::string_view subkey, std::string_view valueName, std::string &text,
                       std::uint32_t size, bool writeDefault)
{
    return readString(nullptr, subkey, valueName, text, size, writeDefault);
}

bool SetSuiteRegString(std::string_view subkey, std::string_view valueName, std::string_view text)
{
    std::string buffer(upToTerminator(text));
    buffer += '\0';
    // The size is passed on as 32 bits; without this test the cast would wrap and only part of the
    // text would be stored.
    if (buffer.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    return SuiteRegistryValue(nullptr, subkey, valueName, buffer, false,
                              static_cast<std::uint32_t>(buffer.size()), platform::RegString,
                              false);
}

bool GetSuiteRegBinary(std::string_view subkey, std::string_view valueName, std::string &data,
                       std::uint32_t size, bool writeDefault)
{
    // The call works on a copy, and data takes it over only on success.
    std::string buffer = data;
    if (!SuiteRegistryValue(nullptr, subkey, valueName, buffer, true, size, platform::RegBinary,
                            writeDefault)) {
        return false;
    }
    data = std::move(buffer);
    return true;
}

bool SetSuiteRegBinary(std::string_view subkey, std::string_view valueName, std::string_view data)
{
    if (data.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    // SuiteRegistryValue takes a modifiable buffer for both directions, so the view is copied
    // first. Zero bytes inside the data are kept and no terminator is added.
    std::string buffer(data);
    return SuiteRegistryValue(nullptr, subkey, valueName, buffer, false,
                              static_cast<std::uint32_t>(buffer.size()), platform::RegBinary,
                              false);
}

bool GetRegStringUnderRoot(const RegistryKey &rootKey, std::string_view path,
                           std::string_view valueName, std::string &text, std::uint32_t size,
                           bool writeDefault)
{
    // A non-null root makes SuiteRegistryValue use the path as given, without SuiteRootKey in
    // front.
    return readString(&rootKey, path, valueName, text, size, writeDefault);
}
