/*
 * Works out where the session and the settings store live and turns object names into file names.
 * The environment is read on every call and nothing is cached. sessionSubdir and sessionTag both
 * go through sessionDir, so either one can create the session folder and can throw when it is
 * unusable.
 */
#include "platform/session.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string envOr(const char *name, const std::string &fallback)
{
    // A variable that is set but empty counts as unset.
    const char *value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

void ensurePrivateDir(const std::filesystem::path &dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    struct stat st {};
    // This check decides, not the error code above. lstat does not follow a symbolic link named by
    // the path, so the link is refused as not being a directory.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error("session folder cannot be made: " + dir.string());
    if (st.st_uid != ::geteuid())
        throw std::runtime_error("session folder belongs to another user: " + dir.string());
    // Creation is subject to the umask: with 022 a new folder has mode 0755, which differs from
    // 0700 and is tightened here.
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
        throw std::runtime_error("session folder cannot be made private: " + dir.string());
}

} // namespace

std::filesystem::path sessionDir()
{
    std::string fallback;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        fallback = std::string(runtime) + "/korvath32";
    else
        fallback = "/tmp/korvath32-" + std::to_string(::geteuid());
    std::filesystem::path dir = envOr("QK_SESSION", fallback);
    ensurePrivateDir(dir);
    return dir;
}

std::filesystem::path sessionSubdir(std::string_view name)
{
    std::filesystem::path dir = sessionDir() / std::string(name);
    ensurePrivateDir(dir);
    return dir;
}

std::string sessionTag()
{
    // FNV-1a over the folder name: short, stable across processes and runs.
    std::uint64_t hash = 1469598103934665603ull;
    // The path text is hashed as spelled, so processes must name the folder identically to get the
    // same tag.
    for (unsigned char c : sessionDir().string()) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    // The low 48 bits make exactly 12 hex digits.
    std::snprintf(text, sizeof text, "%012llx",
                  static_cast<unsigned long long>(hash & 0xFFFFFFFFFFFFull));
    return text;
}

std::filesystem::path registryPath()
{
    std::filesystem::path file;
    if (const char *explicitPath = std::getenv("QK_REGISTRY"); explicitPath && *explicitPath) {
        file = explicitPath;
    } else {
        std::string home = envOr("HOME", "/tmp");
        std::filesystem::path config = envOr("XDG_CONFIG_HOME", home + "/.config");
        file = config / "korvath32" / "registry.sqlite";
    }
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    return file;
}

std::string sessionFileName(std::string_view objectName)
{
    std::string out;
    out.reserve(objectName.size());
    for (unsigned char c : objectName) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                     || c == '_' || c == '-';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            // '%' is not plain either and becomes %25, so escapes stay distinct from literal text.
            // "a/.." becomes "a%2F%2E%2E".
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out.empty() ? std::string("%00") : out;
}

} // namespace platform
