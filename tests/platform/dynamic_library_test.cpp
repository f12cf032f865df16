#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "tests/common/session_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace {

using AnswerFunction = int (*)();
using SetValueFunction = void (*)(int);

const std::filesystem::path kStub = QK_STUB_LIBRARY;

// Each test starts without the substitution hook and may set it for itself.
class DynamicLibraryTest : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        ::unsetenv("QK_LIBRARY_DIR");
    }
    void TearDown() override
    {
        ::unsetenv("QK_LIBRARY_DIR");
        SessionTest::TearDown();
    }

    // A folder that the hook points at, holding a copy of the stub under the given file name.
    std::filesystem::path substituteFolder(const std::string &fileName)
    {
        std::filesystem::path folder = workDir() / "libs";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(kStub, folder / fileName);
        ::setenv("QK_LIBRARY_DIR", folder.c_str(), 1);
        return folder;
    }
};

TEST(LibraryFileNameTest, SuiteNamesMapToSharedObjectNames)
{
    struct Case
    {
        const char *name;
        const char *file;
    } cases[] = {
            {"QKLIB32.DLL", "libQKLIB32.so"},
            {"QkLib32.dll", "libQkLib32.so"},
            {"QKLIB32", "libQKLIB32.so"},
            {"libm.so.6", "libm.so.6"},
            {"x.DlL", "libx.so"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::libraryFileName(c.name), c.file) << c.name;
}

TEST_F(DynamicLibraryTest, FindsLibraryInProgramFolderIgnoringCase)
{
    ASSERT_EQ(kStub.parent_path(), platform::programFolder())
            << "the build put the stub elsewhere";
    std::string error;
    platform::DynamicLibrary library = platform::loadLibrary("QKSTUB32.DLL", &error);
    ASSERT_TRUE(library.isLoaded()) << error;
    EXPECT_EQ(library.path(), kStub);
    auto answer = library.function<AnswerFunction>("qkStubAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
}

TEST_F(DynamicLibraryTest, HookFolderComesBeforeProgramFolder)
{
    std::filesystem::path folder = substituteFolder("LIBqkstub32.SO");
    std::string error;
    platform::DynamicLibrary library = platform::loadLibrary("QkStub32.dll", &error);
    ASSERT_TRUE(library.isLoaded()) << error;
    EXPECT_EQ(library.path(), folder / "LIBqkstub32.SO");

    // A hook folder without the library leaves the program folder's copy to be found.
    std::filesystem::remove(folder / "LIBqkstub32.SO");
    library = platform::loadLibrary("QKSTUB32.DLL", &error);
    ASSERT_TRUE(library.isLoaded()) << error;
    EXPECT_EQ(library.path(), kStub);
}

TEST_F(DynamicLibraryTest, NameWithFolderIsLookedForThereOnly)
{
    std::filesystem::path folder = workDir() / "Own";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(kStub, folder / "libqkstub32.so");
    std::string suitePath = folder.string() + "\\QKSTUB32.DLL";
    platform::DynamicLibrary library = platform::loadLibrary(suitePath);
    ASSERT_TRUE(library.isLoaded());
    EXPECT_EQ(library.path(), folder / "libqkstub32.so");

    // The program folder also holds the stub, but a name with a folder never reaches it.
    std::string error;
    EXPECT_FALSE(platform::loadLibrary((workDir() / "None" / "QKSTUB32.DLL").string(), &error)
                         .isLoaded());
    EXPECT_NE(error.find("libQKSTUB32.so"), std::string::npos) << error;
}

TEST_F(DynamicLibraryTest, LoaderSearchPathIsTheLastResort)
{
    std::string error;
    platform::DynamicLibrary library = platform::loadLibrary("libm.so.6", &error);
    ASSERT_TRUE(library.isLoaded()) << error;
    EXPECT_TRUE(library.path().is_absolute()) << library.path();
    using CosFunction = double (*)(double);
    auto cosine = library.function<CosFunction>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST_F(DynamicLibraryTest, FailuresGiveNoHandleAndTheLoadersText)
{
    std::string error;
    platform::DynamicLibrary missing = platform::loadLibrary("QKNOSUCH32.DLL", &error);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_NE(error.find("libQKNOSUCH32.so"), std::string::npos) << error;
    EXPECT_EQ(missing.symbol("qkStubAnswer"), nullptr);

    // A broken file that the search finds is the failure; the good copy in the program folder
    // must not be loaded in its place.
    std::filesystem::path folder = workDir() / "broken";
    std::filesystem::create_directories(folder);
    writeFile("broken/libQkStub32.so", "not a shared object");
    ::setenv("QK_LIBRARY_DIR", folder.c_str(), 1);
    error.clear();
    EXPECT_FALSE(platform::loadLibrary("QKSTUB32.DLL", &error).isLoaded());
    EXPECT_NE(error.find((folder / "libQkStub32.so").string()), std::string::npos) << error;

    for (std::string_view bad : {std::string_view(""), std::string_view("QK\0LIB.DLL", 10)}) {
        error.clear();
        EXPECT_FALSE(platform::loadLibrary(bad, &error).isLoaded());
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(DynamicLibraryTest, MissingSymbolIsNullWithTheLoadersText)
{
    platform::DynamicLibrary library = platform::loadLibrary("QKSTUB32.DLL");
    ASSERT_TRUE(library.isLoaded());
    std::string error;
    EXPECT_EQ(library.symbol("QKGetPBDraw", &error), nullptr);
    EXPECT_NE(error.find("QKGetPBDraw"), std::string::npos) << error;
    // A name is matched whole: an embedded NUL must not find the symbol named by its prefix.
    EXPECT_EQ(library.symbol(std::string_view("qkStubAnswer\0x", 14)), nullptr);
    EXPECT_NE(library.symbol("qkStubAnswer"), nullptr);
}

TEST_F(DynamicLibraryTest, UnloadReallyUnloadsAndMovesKeepOneOwner)
{
    platform::DynamicLibrary first = platform::loadLibrary("QKSTUB32.DLL");
    ASSERT_TRUE(first.isLoaded());
    first.function<SetValueFunction>("qkStubSetValue")(7);

    // Moving hands the one load over; the moved-from handle no longer closes it.
    platform::DynamicLibrary second = std::move(first);
    EXPECT_FALSE(first.isLoaded());
    first = platform::DynamicLibrary();
    ASSERT_TRUE(second.isLoaded());
    EXPECT_EQ(second.function<AnswerFunction>("qkStubValue")(), 7);

    second.unload();
    EXPECT_FALSE(second.isLoaded());
    EXPECT_EQ(second.symbol("qkStubValue"), nullptr);

    // Loaded afresh, the library's state starts from zero again: it was really unloaded.
    platform::DynamicLibrary again = platform::loadLibrary("QKSTUB32.DLL");
    ASSERT_TRUE(again.isLoaded());
    EXPECT_EQ(again.function<AnswerFunction>("qkStubValue")(), 0);
}

} // namespace
