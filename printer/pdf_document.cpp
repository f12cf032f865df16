#include "printer/pdf_document.h"

#include <zlib.h>

#include <cstdio>

namespace {

// Bytes gathered before they go to the sink.
constexpr std::size_t FlushSize = 256 * 1024;

} // namespace

QKPdfDocument::QKPdfDocument(Sink sink)
    : m_sink(std::move(sink))
{
    m_offsets.push_back(0); // object 0 is the head of the free list
    // A binary comment after the header tells transfer programs that the file is binary.
    append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

int QKPdfDocument::Reserve()
{
    m_offsets.push_back(0);
    return static_cast<int>(m_offsets.size() - 1);
}

void QKPdfDocument::append(std::string_view bytes)
{
    m_buffer += bytes;
    if (m_buffer.size() >= FlushSize)
        flush();
}

void QKPdfDocument::flush()
{
    if (m_buffer.empty())
        return;
    if (!m_failed && !m_sink(m_buffer))
        m_failed = true;
    m_written += m_buffer.size();
    m_buffer.clear();
}

void QKPdfDocument::beginObject(int number)
{
    if (number <= 0 || std::size_t(number) >= m_offsets.size() || m_offsets[number] != 0) {
        m_failed = true; // a number never reserved or written twice: a bug, not a page
        return;
    }
    m_offsets[number] = m_written + m_buffer.size();
    append(std::to_string(number));
    append(" 0 obj\n");
}

void QKPdfDocument::WriteObject(int number, std::string_view body)
{
    beginObject(number);
    append(body);
    append("\nendobj\n");
}

void QKPdfDocument::WriteStream(int number, std::string_view entries, std::string_view data)
{
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    m_compressed.resize(length);
    if (compress2(reinterpret_cast<Bytef *>(m_compressed.data()), &length,
                  reinterpret_cast<const Bytef *>(data.data()), static_cast<uLong>(data.size()),
                  CompressionLevel)
        != Z_OK) {
        m_failed = true;
        return;
    }
    beginObject(number);
    append("<<");
    append(entries);
    append("/Length ");
    append(std::to_string(length));
    append("/Filter/FlateDecode>>stream\n");
    append(std::string_view(m_compressed.data(), length));
    append("\nendstream\nendobj\n");
}

bool QKPdfDocument::Finish(int catalog, int info)
{
    const std::uint64_t xref = m_written + m_buffer.size();
    std::string table = "xref\n0 " + std::to_string(m_offsets.size()) + "\n0000000000 65535 f \n";
    char entry[24];
    for (std::size_t i = 1; i < m_offsets.size(); ++i) {
        if (m_offsets[i] == 0)
            m_failed = true;
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(m_offsets[i]));
        table += entry;
        if (table.size() >= FlushSize) {
            append(table);
            table.clear();
        }
    }
    table += "trailer\n<</Size " + std::to_string(m_offsets.size()) + "/Root "
            + std::to_string(catalog) + " 0 R/Info " + std::to_string(info) + " 0 R>>\nstartxref\n"
            + std::to_string(xref) + "\n%%EOF\n";
    append(table);
    flush();
    return !m_failed;
}
