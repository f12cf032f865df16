#include "platform/session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    struct stat st
    {
    };
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error("session folder cannot be made: " + dir.string());
    if (st.st_uid != ::geteuid())
        throw std::runtime_error("session folder belongs to another user: " + dir.string());
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
        throw std::runtime_error("session folder cannot be made private: " + dir.string());
}

// A folder named by a variable counts only when it is absolute: a relative one would put the
// store wherever the program happened to start.
std::string absoluteEnv(const char *name)
{
    const char *value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// The user's home folder as the password database records it; empty when it has none.
std::string passwordDatabaseHome()
{
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    for (;;) {
        struct passwd entry
        {
        };
        struct passwd *found = nullptr;
        int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (std::size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/')
            return {};
        return found->pw_dir;
    }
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
    if (const char *explicitPath = std::getenv("QK_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    std::filesystem::path config = absoluteEnv("XDG_CONFIG_HOME");
    if (config.empty()) {
        // Without HOME the password database says where the user lives. Never a shared folder
        // such as /tmp: another user could plant a store there before this user first runs.
        std::string home = absoluteEnv("HOME");
        if (home.empty())
            home = passwordDatabaseHome();
        if (home.empty())
            return {};
        config = std::filesystem::path(home) / ".config";
    }
    return config / "korvath32" / "registry.sqlite";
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
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out.empty() ? std::string("%00") : out;
}

} // namespace platform
