#pragma once

#include "platform/dynamic_library.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qktest {

// True while the file is mapped into this process. The loader keeps a library mapped for as long
// as anything holds it, so this tells whether an unload really happened (and with it the detach).
inline bool isMappedInProcess(const std::filesystem::path &file)
{
    std::error_code ec;
    const std::string wanted = std::filesystem::weakly_canonical(file, ec).string();
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The path is the last field; it starts at the first '/' after the offsets.
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos && line.compare(slash, std::string::npos, wanted) == 0)
            return true;
    }
    return false;
}

// Loads the interface library by its suite name, as the programs do, from the build folder.
// The caller must have made its session first: attaching happens during the load.
inline platform::DynamicLibrary loadInterfaceLibrary(std::string *error = nullptr)
{
    ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);
    return platform::loadLibrary("QKLIB32.DLL", error);
}

// A test with its own session and settings store and the interface library loaded into it. The
// library is unloaded at the end of the test, and the test fails when it stayed mapped (so a
// detach that never ran cannot go unnoticed).
class LibraryTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        library_ = loadInterfaceLibrary(&error);
        ASSERT_TRUE(library_.isLoaded()) << "QKLIB32.DLL did not load: " << error;
    }

    void TearDown() override
    {
        unloadLibrary();
        SessionTest::TearDown();
    }

    // Unloads the library now (before the end of the test, to look at what detach left) and
    // checks that it is really gone from the process.
    void unloadLibrary()
    {
        if (!library_.isLoaded())
            return;
        const std::filesystem::path path = library_.path();
        library_.unload();
        EXPECT_FALSE(isMappedInProcess(path)) << path << " is still mapped after unloading";
    }

    // Loads it again after unloadLibrary().
    void reloadLibrary()
    {
        ASSERT_FALSE(library_.isLoaded());
        std::string error;
        library_ = loadInterfaceLibrary(&error);
        ASSERT_TRUE(library_.isLoaded()) << "QKLIB32.DLL did not load: " << error;
    }

    const platform::DynamicLibrary &library() const { return library_; }

    // The export of that plain name as a function of type Sig, for example
    // fn<std::int32_t(std::uint32_t, char *, std::int32_t, char *)>("QKGetRegistryParam").
    // A missing export fails the test (by an exception, which ends the test body) rather than
    // handing out a null pointer to call.
    template<typename Sig>
    Sig *fn(std::string_view name) const
    {
        std::string error;
        Sig *function = library_.function<Sig *>(name, &error);
        if (function == nullptr)
            throw std::runtime_error("QKLib32 lacks the export " + std::string(name) + ": "
                                     + error);
        return function;
    }

private:
    platform::DynamicLibrary library_;
};

} // namespace qktest
