#pragma once

// What the fuzz targets share: a private session for the process (its own folder, session and
// settings store, set up as tests/common/session_fixture.h sets them up for a test), the input
// written into a file of it, and the interface library loaded by name into it through the
// binding the programs use. Everything is made at the first call and removed when the process
// exits normally (after -runs); a crash leaves the folder for a look.

#include "datamodel/mx610.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace qkfuzz {

class Session
{
public:
    static Session &get()
    {
        static Session session;
        return session;
    }

    // The folder for the target's own files.
    const std::filesystem::path &work() const { return work_; }

    // Writes the bytes as the whole file `name` in the work folder (a read-only file left by a
    // reader is replaced) and gives its path.
    std::string writeFile(std::string_view name, std::string_view bytes) const
    {
        const std::filesystem::path path = work_ / std::string(name);
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
            std::abort(); // the harness itself failed, not the reader
        return path.string();
    }

private:
    Session()
    {
        // Files are written at every run: a memory file system where there is one.
        std::string base;
        if (const char *tmp = std::getenv("TMPDIR"); tmp && *tmp)
            base = tmp;
        else if (::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        else
            base = "/tmp";
        std::string pattern = base + "/qk-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root_ = pattern;
        work_ = root_ / "work";
        std::filesystem::create_directories(work_);
        ::setenv("QK_SESSION", (root_ / "session").c_str(), 1);
        ::setenv("QK_REGISTRY", (root_ / "registry.sqlite").c_str(), 1);
        ::unsetenv("QK_SHOW_COMMAND");
#ifdef QK_QKLIB_DIR
        ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);
#endif
    }

    ~Session()
    {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }

    std::filesystem::path root_;
    std::filesystem::path work_;
};

// The interface library, loaded once into the session (attach happens during the load) and
// unloaded at exit before the session goes. Aborts when it does not bind.
inline const MX610 &library()
{
    struct Holder
    {
        Holder()
        {
            Session::get();
            binding = std::make_unique<MX610>();
            if (binding->GetHandle() == 0)
                std::abort();
        }
        std::unique_ptr<MX610> binding;
    };
    static Holder holder;
    return *holder.binding;
}

// Touches every byte of a text the library hands out, so that a missing terminator or a
// pointer into freed memory shows under AddressSanitizer.
inline std::size_t touch(const char *text)
{
    return text ? std::strlen(text) : 0;
}

inline std::string_view bytesOf(const std::uint8_t *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

// Readers check a configuration record's 16-bit sum before anything else, and a mutation almost
// never keeps it, so the targets also run each input once more with the sum made right: the
// record is `bytes` from `offset` up to `end` (big-endian words: magic 0x5678 at 0, the sum at 2,
// the length at 4; the sum covers the `length` bytes from 4). False when there is no such record
// or its sum was right already.
inline bool repairConfigChecksum(std::string &bytes, std::size_t offset, std::size_t end)
{
    auto word = [&](std::size_t at) {
        return static_cast<std::uint16_t>((static_cast<std::uint8_t>(bytes[at]) << 8)
                                          | static_cast<std::uint8_t>(bytes[at + 1]));
    };
    end = std::min({end, bytes.size(), offset + std::size_t(8192)});
    if (offset > end || end - offset < 6 || word(offset) != 0x5678)
        return false;
    const std::size_t sumEnd = offset + 4 + word(offset + 4);
    if (sumEnd > end)
        return false;
    std::uint16_t sum = 0;
    for (std::size_t i = offset + 4; i < sumEnd; ++i)
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(bytes[i]));
    if (sum == word(offset + 2))
        return false;
    bytes[offset + 2] = static_cast<char>(sum >> 8);
    bytes[offset + 3] = static_cast<char>(sum & 0xFF);
    return true;
}

// A QKD file's configuration section (between the offsets its head holds at 8 and 12, in PC
// order) with its sum made right, as above.
inline bool repairQkdConfigChecksum(std::string &bytes)
{
    if (bytes.size() < 24)
        return false;
    auto le32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
        return v;
    };
    return repairConfigChecksum(bytes, le32(8), le32(12));
}

} // namespace qkfuzz
