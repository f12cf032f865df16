#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The file structure of the PDF the printer writes itself: numbered objects written one after
// the other, streams compressed with zlib, and at the end the cross-reference table and the
// trailer. Bytes go to the sink in large pieces as they are made, so a long report is never
// held whole; a sink that fails once fails the document.
class QKPdfDocument
{
public:
    using Sink = std::function<bool(std::string_view bytes)>;

    // zlib's level for the streams, measured on the print benchmark's report (1,151 pages):
    // 4 leaves the file 7% larger for 3% less time, 6 makes it 1% smaller for 4% more, and
    // 9 makes it 9% smaller but takes a third longer.
    static constexpr int CompressionLevel = 5;

    explicit QKPdfDocument(Sink sink);

    // A new object number, for an object written now or later.
    int Reserve();
    // Writes object `number` with the body (a dictionary, an array, ...).
    void WriteObject(int number, std::string_view body);
    // Writes object `number` as a stream: the dictionary's entries besides Length and Filter,
    // then the data, compressed.
    void WriteStream(int number, std::string_view entries, std::string_view data);

    // Writes the cross-reference table and the trailer and hands over the last bytes. False
    // when any write failed, or when a reserved object was never written.
    bool Finish(int catalog, int info);
    bool Failed() const { return m_failed; }

private:
    void append(std::string_view bytes);
    void beginObject(int number);
    void flush();

    Sink m_sink;
    std::string m_buffer;
    std::string m_compressed;
    std::uint64_t m_written = 0; // bytes handed to the sink
    std::vector<std::uint64_t> m_offsets; // by object number; 0 while not written
    bool m_failed = false;
};
