// What the built libQKLib32.so offers the loader: exactly the exports of export_table.h in both
// spellings and the attach query. Anything else in its dynamic symbol table (the standard
// library's template instances, type information) is something other code in the process can
// bind to, and the loader then keeps the library until the process ends, so detach would not
// run at unload.

#include "qklib/export_table.h"
#include "tests/qklib/library_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

// The export outside the binding's table (qklib/attach.cpp).
constexpr const char *AttachQuery = "QKLibAttached";

struct ElfSymbol
{
    std::string name;
    unsigned type = 0; // STT_*
    unsigned binding = 0; // STB_*
    unsigned visibility = 0; // STV_*
    bool defined = false; // in a section of the file itself, not imported
    std::uint64_t value = 0;
};

// The whole file, or nothing when it could not be read to its full length (a short read would
// otherwise look like a truncated file and hide symbols).
std::optional<std::string> readWholeFile(const std::filesystem::path &path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))
        || static_cast<std::uintmax_t>(in.gcount()) != size)
        return std::nullopt;
    return bytes;
}

// True when [offset, offset + count * size) lies inside a file of fileSize bytes, without
// overflowing on the way.
bool fits(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::size_t fileSize)
{
    if (offset > fileSize)
        return false;
    return size == 0 ? count == 0 : count <= (fileSize - offset) / size;
}

template<typename T>
T readAt(const std::string &bytes, std::uint64_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The entries of every section of type sectionType (SHT_DYNSYM, SHT_SYMTAB) with their names.
// Every offset and size from the file is checked against its length before it is used; a
// malformed file gives an error text instead of symbols.
template<typename Ehdr, typename Shdr, typename Sym>
std::vector<ElfSymbol> readSymbols(const std::string &bytes, std::uint32_t sectionType,
                                   std::string *error)
{
    std::vector<ElfSymbol> symbols;
    auto fail = [&](std::string text) {
        *error = std::move(text);
        return std::vector<ElfSymbol>();
    };
    if (bytes.size() < sizeof(Ehdr))
        return fail("shorter than an ELF header");
    const auto header = readAt<Ehdr>(bytes, 0);
    if (header.e_shentsize != sizeof(Shdr))
        return fail("section header size " + std::to_string(header.e_shentsize));
    if (header.e_shnum == 0 || !fits(header.e_shoff, header.e_shnum, sizeof(Shdr), bytes.size()))
        return fail("section headers outside the file");
    auto section = [&](std::size_t index) {
        return readAt<Shdr>(bytes, header.e_shoff + index * sizeof(Shdr));
    };
    for (std::size_t index = 0; index < header.e_shnum; ++index) {
        const Shdr table = section(index);
        if (table.sh_type != sectionType)
            continue;
        if (table.sh_entsize != sizeof(Sym) || table.sh_size % sizeof(Sym) != 0
            || !fits(table.sh_offset, table.sh_size / sizeof(Sym), sizeof(Sym), bytes.size()))
            return fail("symbol table " + std::to_string(index) + " outside the file");
        if (table.sh_link >= header.e_shnum)
            return fail("symbol table " + std::to_string(index) + " names no string table");
        const Shdr strings = section(table.sh_link);
        if (strings.sh_type != SHT_STRTAB
            || !fits(strings.sh_offset, strings.sh_size, 1, bytes.size()))
            return fail("string table of symbol table " + std::to_string(index) + " is bad");
        const std::string_view text(bytes.data() + strings.sh_offset, strings.sh_size);
        for (std::uint64_t entry = 0; entry < table.sh_size / sizeof(Sym); ++entry) {
            const auto sym = readAt<Sym>(bytes, table.sh_offset + entry * sizeof(Sym));
            const std::size_t end = sym.st_name < text.size() ? text.find('\0', sym.st_name)
                                                              : std::string_view::npos;
            if (end == std::string_view::npos)
                return fail("symbol " + std::to_string(entry) + " has its name outside the table");
            ElfSymbol symbol;
            symbol.name = std::string(text.substr(sym.st_name, end - sym.st_name));
            // The ELF32_ and ELF64_ forms of these take the fields apart the same way.
            symbol.type = ELF64_ST_TYPE(sym.st_info);
            symbol.binding = ELF64_ST_BIND(sym.st_info);
            symbol.visibility = ELF64_ST_VISIBILITY(sym.st_other);
            symbol.defined = sym.st_shndx != SHN_UNDEF;
            symbol.value = sym.st_value;
            symbols.push_back(std::move(symbol));
        }
    }
    return symbols;
}

// The symbols of the named table of an ELF file of this machine's byte order, 32 or 64 bit.
std::vector<ElfSymbol> readSymbolTable(const std::string &bytes, std::uint32_t sectionType,
                                       std::string *error)
{
    if (bytes.size() < EI_NIDENT || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
        *error = "not an ELF file";
        return {};
    }
    const unsigned char data = static_cast<unsigned char>(bytes[EI_DATA]);
    const unsigned char nativeData
            = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (data != nativeData) {
        *error = "not of this machine's byte order";
        return {};
    }
    switch (static_cast<unsigned char>(bytes[EI_CLASS])) {
    case ELFCLASS64:
        return readSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(bytes, sectionType, error);
    case ELFCLASS32:
        return readSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(bytes, sectionType, error);
    default:
        *error = "unknown ELF class";
        return {};
    }
}

// Symbols that the loader can bind other code to: defined in the file, not local, and of a
// visibility that leaves them in the dynamic scope.
bool isOffered(const ElfSymbol &symbol)
{
    return symbol.defined && symbol.binding != STB_LOCAL
            && (symbol.visibility == STV_DEFAULT || symbol.visibility == STV_PROTECTED);
}

// Every name the library should offer: both spellings of each export and of the attach query.
std::set<std::string> expectedExports()
{
    std::set<std::string> names {AttachQuery, "_"s + AttachQuery};
    for (const qklib::ExportEntry &entry : qklib::ExportTable) {
        names.insert(std::string(entry.name));
        names.insert("_" + std::string(entry.name));
    }
    return names;
}

std::string listed(const std::vector<std::string> &names)
{
    std::ostringstream text;
    for (const std::string &name : names)
        text << "\n  " << name;
    return text.str();
}

// The address ranges at which the file is mapped into this process.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>>
mappedRanges(const std::filesystem::path &file)
{
    std::error_code ec;
    const std::string wanted = std::filesystem::weakly_canonical(file, ec).string();
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos || line.compare(slash, std::string::npos, wanted) != 0)
            continue;
        std::istringstream fields(line);
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        if (fields >> std::hex >> start >> dash >> end && dash == '-')
            ranges.emplace_back(start, end);
    }
    return ranges;
}

class ExportsTest : public qktest::LibraryTest
{
protected:
    // The symbols of that table in the very file the library was loaded from.
    std::vector<ElfSymbol> symbolsOfLoadedFile(std::uint32_t sectionType)
    {
        const std::optional<std::string> bytes = readWholeFile(library().path());
        if (!bytes) {
            ADD_FAILURE() << "cannot read " << library().path();
            return {};
        }
        std::string error;
        std::vector<ElfSymbol> symbols = readSymbolTable(*bytes, sectionType, &error);
        if (!error.empty())
            ADD_FAILURE() << library().path() << ": " << error;
        return symbols;
    }
};

TEST_F(ExportsTest, DynamicSymbolTableOffersExactlyTheExports)
{
    const std::vector<ElfSymbol> symbols = symbolsOfLoadedFile(SHT_DYNSYM);
    ASSERT_FALSE(symbols.empty()) << "no dynamic symbol table";
    const std::set<std::string> expected = expectedExports();
    std::set<std::string> offered;
    std::vector<std::string> extra;
    for (const ElfSymbol &symbol : symbols) {
        if (!isOffered(symbol))
            continue;
        offered.insert(symbol.name);
        if (!expected.contains(symbol.name))
            extra.push_back(symbol.name);
    }
    std::vector<std::string> missing;
    for (const std::string &name : expected) {
        if (!offered.contains(name))
            missing.push_back(name);
    }
    EXPECT_TRUE(extra.empty()) << extra.size() << " symbols besides the exports:" << listed(extra);
    EXPECT_TRUE(missing.empty()) << missing.size() << " exports missing:" << listed(missing);
    EXPECT_EQ(offered.size(), 2 * (qklib::ExportCount + 1));
}

TEST_F(ExportsTest, EachExportIsOneGlobalFunctionUnderBothSpellings)
{
    const std::vector<ElfSymbol> symbols = symbolsOfLoadedFile(SHT_DYNSYM);
    ASSERT_FALSE(symbols.empty()) << "no dynamic symbol table";
    auto find = [&](const std::string &name) -> const ElfSymbol * {
        for (const ElfSymbol &symbol : symbols) {
            if (symbol.name == name && symbol.defined)
                return &symbol;
        }
        return nullptr;
    };
    std::vector<std::string> names {AttachQuery};
    for (const qklib::ExportEntry &entry : qklib::ExportTable)
        names.emplace_back(entry.name);
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const ElfSymbol *plain = find(name);
        const ElfSymbol *underscored = find("_" + name);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(underscored, nullptr);
        // A weak export would give way to any other definition of the name in the process.
        EXPECT_EQ(plain->type, STT_FUNC);
        EXPECT_EQ(plain->binding, STB_GLOBAL);
        EXPECT_EQ(plain->visibility, STV_DEFAULT);
        EXPECT_EQ(underscored->type, STT_FUNC);
        EXPECT_EQ(underscored->binding, STB_GLOBAL);
        EXPECT_EQ(underscored->visibility, STV_DEFAULT);
        EXPECT_EQ(underscored->value, plain->value);
    }
}

// A host that makes its libraries' symbols global (dlopen with RTLD_GLOBAL) lets every later
// lookup in the process find the library; that is how a library loaded after it, or the
// program itself, would bind to the library's copy of a standard-library template. Each such
// binding makes the loader keep the library to the end of the process. Here the process asks
// for every name the library holds other than its exports, as those later users would, and the
// library must still give none of them and unload.
class ExportsGlobalScopeTest : public qktest::SessionTest
{
};

TEST_F(ExportsGlobalScopeTest, UnloadsAfterTheProcessLookedUpEveryNameItHolds)
{
    const std::filesystem::path path = std::filesystem::path(QK_QKLIB_DIR) / "libQKLib32.so";
    const std::optional<std::string> bytes = readWholeFile(path);
    ASSERT_TRUE(bytes) << "cannot read " << path;
    std::string error;
    std::vector<ElfSymbol> symbols = readSymbolTable(*bytes, SHT_DYNSYM, &error);
    ASSERT_TRUE(error.empty()) << error;
    // The full symbol table adds the names that are hidden (the build does not strip it).
    const std::vector<ElfSymbol> full = readSymbolTable(*bytes, SHT_SYMTAB, &error);
    ASSERT_TRUE(error.empty()) << error;
    symbols.insert(symbols.end(), full.begin(), full.end());
    const std::set<std::string> exports = expectedExports();

    ASSERT_FALSE(qktest::isMappedInProcess(path)) << "loaded before the test";
    void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    const auto ranges = mappedRanges(path);
    if (ranges.empty()) {
        ::dlclose(handle);
        FAIL() << path << " is loaded but not found in the process's mappings";
    }
    std::set<std::string> bound;
    std::size_t asked = 0;
    for (const ElfSymbol &symbol : symbols) {
        if (!symbol.defined || symbol.name.empty() || exports.contains(symbol.name)
            || symbol.type == STT_SECTION || symbol.type == STT_FILE)
            continue;
        ++asked;
        const auto address
                = reinterpret_cast<std::uintptr_t>(::dlsym(RTLD_DEFAULT, symbol.name.c_str()));
        for (const auto &[start, end] : ranges) {
            if (address >= start && address < end)
                bound.insert(symbol.name);
        }
    }
    ::dlclose(handle);
    EXPECT_GT(asked, 0U) << "no names besides the exports to ask for: is the file stripped?";
    EXPECT_TRUE(bound.empty()) << bound.size() << " names found in the library:"
                               << listed({bound.begin(), bound.end()});
    EXPECT_FALSE(qktest::isMappedInProcess(path)) << path << " is still mapped after unloading";
}

} // namespace
