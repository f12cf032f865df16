#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The settings store the suite's programs share: keys below one root (the classes root), each
// holding typed values with their exact bytes. Key and value names are compared without regard to
// the case of ASCII letters and keep the case they were first written with; '\' separates key
// names and nothing else has a path meaning. The store is one SQLite file (platform::registryPath)
// that several processes read and write at once; every change is one transaction.
namespace platform {

// Value types. Any other 32-bit number is stored and read back unchanged.
enum RegType : std::uint32_t {
    RegNone = 0,
    RegString = 1,
    RegExpandString = 2,
    RegBinary = 3,
    RegDword = 4,
    RegMultiString = 7,
};

enum class RegStatus {
    Ok,
    NotFound, // no such key or value; past the end of an enumeration
    MoreData, // the value is larger than the caller's buffer (the size needed is reported)
    AccessDenied, // a write through a read-only key, or the store cannot be written
    Failed, // the store cannot be opened or read, or is busy for too long
};

enum class RegAccess { Read, ReadWrite };

enum class RegDisposition { CreatedNew, OpenedExisting };

struct RegKeyInfo
{
    std::uint32_t subkeyCount = 0;
    std::uint32_t maxSubkeyNameLength = 0; // bytes, no terminator
    std::uint32_t valueCount = 0;
    std::uint32_t maxValueNameLength = 0; // bytes, no terminator
    std::uint32_t maxValueDataSize = 0; // bytes
};

struct RegValue
{
    std::string name;
    std::uint32_t type = RegNone;
    std::string data;
};

class RegistryStore;

// An open key. A key is found again by its path on every call, so a key that another process
// deletes reads as missing from then on. Copies refer to the same key.
class RegistryKey
{
public:
    // Not a key: every call on it fails.
    RegistryKey() = default;

    // The root of the store at the current registryPath(). The store is opened read-write when
    // it can be, else read-only (writes then answer AccessDenied). A store that cannot be
    // opened, or that is refused because it, its folder or its WAL and shared-memory files
    // belong to another user or can be written by group or others, gives a root that is not a
    // key (every call answers Failed); a refusal is reported on the debugger output. A missing
    // store is made private: its folder 0700, its files 0600.
    static RegistryKey classesRoot();

    bool valid() const { return store_ != nullptr; }
    bool writable() const;
    // The key's path below the root, components joined by '\' as the caller spelled them.
    std::string path() const;

    // Opens an existing key below this one. Read-write access is refused (AccessDenied) on a
    // read-only store or below a read-only key.
    RegStatus openKey(std::string_view subPath, RegAccess access, RegistryKey *result) const;
    // Opens the key below this one, creating it and every missing key on the way. Creating needs
    // write access; an existing key opens read-only without it.
    RegStatus createKey(std::string_view subPath, RegAccess access, RegistryKey *result,
                        RegDisposition *disposition = nullptr) const;
    // Deletes the key below this one together with everything below it. An empty path (the key
    // itself) is refused.
    RegStatus deleteKey(std::string_view subPath) const;

    // Copies the value's bytes into the buffer. Ok and MoreData both report the stored type and
    // size; on MoreData the buffer is left as it was.
    RegStatus queryValue(std::string_view name, std::span<char> buffer, std::uint32_t *type,
                         std::uint32_t *size) const;
    // The whole value, whatever its size.
    RegStatus readValue(std::string_view name, RegValue *value) const;
    // Writes the value; a value written before keeps its place and the case of its name.
    RegStatus setValue(std::string_view name, std::uint32_t type, std::string_view data) const;
    // Writes the value only when no value of that name exists (the check and the write are one
    // transaction). *written tells whether this call wrote it.
    RegStatus setValueIfAbsent(std::string_view name, std::uint32_t type, std::string_view data,
                               bool *written) const;
    RegStatus deleteValue(std::string_view name) const;

    RegStatus queryInfo(RegKeyInfo *info) const;
    // Subkeys ordered by name ignoring case; NotFound past the last one.
    RegStatus enumKey(std::uint32_t index, std::string *name) const;
    // Values in the order they were first written; NotFound past the last one.
    RegStatus enumValue(std::uint32_t index, RegValue *value) const;

private:
    RegistryKey(std::shared_ptr<RegistryStore> store, std::vector<std::string> components,
                bool writable);

    std::shared_ptr<RegistryStore> store_;
    std::vector<std::string> components_;
    bool writable_ = false;
};

// Test hook: while set, stores are opened read-only in this process, as a store on a read-only
// file or folder would be (file permissions do not stop a test run as root).
void setRegistryReadOnlyForTest(bool readOnly);

// Test hook: the synchronous level this thread's connection to the current store runs with, in
// SQLite's numbers (0 off, 1 normal, 2 full, 3 extra); -1 when the store cannot be opened.
int registrySynchronousForTest();

} // namespace platform
