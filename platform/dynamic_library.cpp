/*
 * Turns a suite library name into a shared-object file name, finds the file, and binds it with the
 * dynamic loader. loadLibrary tries the folders first and leaves the search to dlopen only when a
 * plain name was found in none of them. The resulting DynamicLibrary owns one loader reference,
 * which moves from object to object and is given back by unload. Failures are reported as text
 * through the optional error pointer, not thrown by this code's own checks.
 */
#include "platform/dynamic_library.h"

#include "platform/files.h"
#include "platform/process.h"

#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <optional>

namespace platform {
namespace {

constexpr const char *kLibraryDirVariable = "QK_LIBRARY_DIR";

// dlerror clears its text as it hands it out and gives null when nothing is pending, hence the
// fallback.
std::string loaderError(std::string_view fallback)
{
    const char *text = ::dlerror();
    return text ? std::string(text) : std::string(fallback);
}

// Symbolic links are followed, so a link to a library counts; a missing or unreadable path is
// simply false.
bool isRegularFile(const std::filesystem::path &path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The file of that name in the folder: the exact name first, then the first of the names that
// match ignoring case in sorted order, so the choice does not depend on the directory's order.
std::optional<std::filesystem::path> findInFolder(const std::filesystem::path &folder,
                                                  const std::string &fileName)
{
    std::filesystem::path exact = folder / fileName;
    if (isRegularFile(exact))
        return exact;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;
    std::optional<std::string> best;
    for (const auto &entry : it) {
        std::string name = entry.path().filename().string();
        // Names compare by byte value, capitals first: asked for "libQKLIB32.so", a folder with
        // "libqklib32.so" and "libQKLib32.so" gives the latter.
        if (equalsIgnoringCase(name, fileName) && isRegularFile(entry.path())
            && (!best || name < *best)) {
            best = name;
        }
    }
    if (!best)
        return std::nullopt;
    return folder / *best;
}

std::filesystem::path loadedFile(void *handle, const std::string &fallback)
{
    // The link map holds the path the loader settled on; if it is unavailable or empty, the
    // requested name stands in.
    link_map *map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        return map->l_name;
    return fallback;
}

} // namespace

DynamicLibrary::DynamicLibrary(void *handle, std::filesystem::path path)
    : handle_(handle)
    , path_(std::move(path))
{ }

DynamicLibrary::DynamicLibrary(DynamicLibrary &&other) noexcept
    : handle_(other.handle_)
    , path_(std::move(other.path_))
{
    // The source must let go of the handle, or its destructor would close the library a second
    // time.
    other.handle_ = nullptr;
    other.path_.clear();
}

DynamicLibrary &DynamicLibrary::operator=(DynamicLibrary &&other) noexcept
{
    // Without this test a self-move would unload the library and then keep nothing.
    if (this != &other) {
        unload();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        other.handle_ = nullptr;
        other.path_.clear();
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary()
{
    unload();
}

void DynamicLibrary::unload()
{
    if (handle_)
        ::dlclose(handle_);
    handle_ = nullptr;
    path_.clear();
}

void *DynamicLibrary::symbol(std::string_view name, std::string *error) const
{
    if (!handle_) {
        if (error)
            *error = "library not loaded";
        return nullptr;
    }
    // dlsym reads up to the first NUL; a name with one inside would find a different symbol.
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        if (error)
            *error = "invalid symbol name";
        return nullptr;
    }
    std::string text(name);
    ::dlerror();
    void *address = ::dlsym(handle_, text.c_str());
    // The loader's error state was emptied just before the lookup, so its text belongs to this
    // symbol. A symbol whose address really is null leaves no text and gets the fallback.
    if (!address && error)
        *error = loaderError("undefined symbol: " + text);
    return address;
}

std::string libraryFileName(std::string_view libraryName)
{
    std::string_view name = libraryName;
    // The length test leaves a bare ".dll" unstripped; it contains a dot and so comes back
    // unchanged. Only the last extension goes: "MY.TOOLS.DLL" gives "libMY.TOOLS.so".
    if (name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".dll"))
        name.remove_suffix(4);
    else if (name.find('.') != std::string_view::npos)
        return std::string(libraryName);
    return "lib" + std::string(name) + ".so";
}

DynamicLibrary loadLibrary(std::string_view libraryName, std::string *error)
{
    auto fail = [error](std::string text) {
        if (error)
            *error = std::move(text);
        return DynamicLibrary();
    };

    if (libraryName.find('\0') != std::string_view::npos)
        return fail("invalid library name");

    std::optional<std::filesystem::path> found;
    std::string fileName;
    bool hasFolder = libraryName.find_first_of("/\\") != std::string_view::npos;
    if (hasFolder) {
        std::filesystem::path given = nativePath(libraryName);
        fileName = libraryFileName(given.filename().string());
        // The given part is tested too, because an empty name, as in "libs\", would become
        // "lib.so" and look usable.
        if (fileName.empty() || given.filename().empty())
            return fail("no library name in " + std::string(libraryName));
        found = findInFolder(given.parent_path().empty() ? "." : given.parent_path(), fileName);
        if (!found)
            return fail((given.parent_path() / fileName).string()
                        + ": cannot open shared object file: No such file");
    } else {
        fileName = libraryFileName(libraryName);
        if (fileName.empty() || libraryName.empty())
            return fail("empty library name");
        if (const char *hook = std::getenv(kLibraryDirVariable); hook && *hook)
            found = findInFolder(hook, fileName);
        if (!found) {
            std::filesystem::path own = programFolder();
            if (!own.empty())
                found = findInFolder(own, fileName);
        }
    }

    // RTLD_NOW: a library whose own imports cannot be resolved fails here, not at a later call.
    std::string target = found ? found->string() : fileName;
    ::dlerror();
    // A target with a slash is opened as that very file, while a plain name starts the loader's
    // search. RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded
    // later.
    void *handle = ::dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return fail(loaderError(target + ": cannot be loaded"));
    return DynamicLibrary(handle, found ? *found : loadedFile(handle, target));
}

} // namespace platform
