// The suite file header (support/suite_file.h): parsing and its round trip, the byte-order swap
// (twice gives what a parse and a serialisation give), validation from bytes and from a file,
// which must agree, the name match (its section offsets come from the file), and stamping,
// after which the byte sum is 0 and the file validates unless its magic or version is wrong.

#include "fuzz/fuzz_support.h"

#include "support/suite_file.h"

#include <cstdint>
#include <string>

namespace {

bool sameHeader(const SuiteFileHeader &a, const SuiteFileHeader &b)
{
    return SerialiseSuiteFileHeader(a) == SerialiseSuiteFileHeader(b) && a.magic == b.magic
            && a.version == b.version && a.typeCode == b.typeCode && a.writerWord == b.writerWord
            && a.fileSize == b.fileSize && a.checksum == b.checksum && a.id == b.id;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes = qkfuzz::bytesOf(data, size);

    const std::optional<SuiteFileHeader> parsed = ParseSuiteFileHeader(bytes);
    if (parsed.has_value() != (size >= kSuiteFileHeaderSize))
        std::abort();
    if (parsed) {
        const std::string serialised = SerialiseSuiteFileHeader(*parsed);
        const std::optional<SuiteFileHeader> again = ParseSuiteFileHeader(serialised);
        if (serialised.size() != kSuiteFileHeaderSize || !again || !sameHeader(*again, *parsed))
            std::abort();

        std::string swapped(kSuiteFileHeaderSize, '\0');
        SwapSuiteFileHeader(
                std::span<char, kSuiteFileHeaderSize>(swapped.data(), swapped.size()),
                std::span<const char, kSuiteFileHeaderSize>(bytes.data(), kSuiteFileHeaderSize));
        // In place, the other way.
        SwapSuiteFileHeader(
                std::span<char, kSuiteFileHeaderSize>(swapped.data(), swapped.size()),
                std::span<const char, kSuiteFileHeaderSize>(swapped.data(), swapped.size()));
        if (swapped != serialised)
            std::abort();
        SuiteFileTypeIndex(parsed->typeCode);
    }

    const std::string path = qkfuzz::Session::get().writeFile("Fuzz.QKL", bytes);
    for (const std::uint32_t type : {0u, 1245u, parsed ? parsed->typeCode : 1u}) {
        SuiteFileHeader fromBytes;
        SuiteFileHeader fromFile;
        const int checked = ValidateSuiteFileBytes(bytes, type, &fromBytes);
        if (ValidateSuiteFile(path, type, &fromFile) != checked)
            std::abort();
        if (checked == SuiteFileValid && !sameHeader(fromBytes, fromFile))
            std::abort();
    }

    std::string name = "ActiveLog";
    std::uint32_t id = 0;
    MatchSuiteFileName(path, name, id);
    if (name.size() > kMaxSuiteFileNameSection)
        std::abort();

    std::string stamped(bytes);
    const int before = ValidateSuiteFileBytes(bytes, 0);
    if (StampSuiteFileImage(stamped) != (size >= kSuiteFileHeaderSize))
        std::abort();
    if (size >= kSuiteFileHeaderSize) {
        const int after = ValidateSuiteFileBytes(stamped, 0);
        if (SuiteByteSum(stamped) != 0
            || after != (before == SuiteFileNotSuiteFile ? SuiteFileNotSuiteFile : SuiteFileValid))
            std::abort();
    }
    return 0;
}
