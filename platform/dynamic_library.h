#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Run-time binding of the suite's libraries. The programs load "QKLIB32.DLL" by its suite name;
// here that is the shared object "libQKLib32.so", found in the program's own folder first (the
// file name matched ignoring case, as the suite's names were never case-exact), then through the
// loader's own search path.
namespace platform {

// A loaded library; unloaded when the handle goes. A default-made handle holds nothing.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    DynamicLibrary(DynamicLibrary &&other) noexcept;
    DynamicLibrary &operator=(DynamicLibrary &&other) noexcept;
    DynamicLibrary(const DynamicLibrary &) = delete;
    DynamicLibrary &operator=(const DynamicLibrary &) = delete;
    ~DynamicLibrary();

    bool isLoaded() const { return handle_ != nullptr; }
    // The file that was loaded (for a library found by the loader, the file it chose).
    const std::filesystem::path &path() const { return path_; }

    // The address of an exported symbol by its plain name; nullptr when the library lacks it or
    // is not loaded. The loader's text for a failure goes to *error.
    void *symbol(std::string_view name, std::string *error = nullptr) const;

    template<typename Function>
    Function function(std::string_view name, std::string *error = nullptr) const
    {
        return reinterpret_cast<Function>(symbol(name, error));
    }

    // Unloads now; the handle then holds nothing. Addresses taken from it are no longer valid.
    void unload();

private:
    friend DynamicLibrary loadLibrary(std::string_view, std::string *);
    DynamicLibrary(void *handle, std::filesystem::path path);

    void *handle_ = nullptr;
    std::filesystem::path path_;
};

// The shared-object file name for a suite library name: "QKLIB32.DLL" and "QKLIB32" give
// "libQKLIB32.so" (".DLL" recognised in any case); a name with another extension ("libm.so.6")
// is already a file name of this system and stays as it is.
std::string libraryFileName(std::string_view libraryName);

// Loads a library by its suite name. The file is looked for, ignoring case, in the folder named
// by QK_LIBRARY_DIR (a hook that lets tests and tools substitute a library), then in the
// program's own folder; when neither holds it, the loader searches for the plain file name. A
// name with a folder part is looked for in that folder only. A file that is found but cannot be
// loaded is a failure: no other copy is tried in its place. On failure the handle holds nothing
// and *error gets the loader's text.
DynamicLibrary loadLibrary(std::string_view libraryName, std::string *error = nullptr);

} // namespace platform
