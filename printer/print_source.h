#pragma once

#include <cstdint>
#include <set>
#include <string>

// What the report engine prints comes from a print source: titles, captions, information cells,
// free texts, table headings and cells, styles, colours and fonts. The engine knows nothing about
// test data. Indexes count from 0; widths are inches; colours are 0x00BBGGRR; alignments are 0
// left, 1 centred, 2 right. The engine asks every question many times per page, so answers must
// be repeatable and free of side effects on the document.

enum prnStyle : std::uint8_t {
    prnBold = 0,
    prnItalic = 1,
    prnUnderline = 2, // a rule under the whole line; honoured for lines only
};

// An empty set is plain text.
using QKPrintStyles = std::set<prnStyle>;

class QKPrintSource
{
public:
    QKPrintSource() = default;
    QKPrintSource(const QKPrintSource &) = delete;
    QKPrintSource &operator=(const QKPrintSource &) = delete;
    virtual ~QKPrintSource() = default;

    virtual std::string GetDocTitle(); // GetTitle()
    virtual std::string GetProductLine(); // the product name, " V" and "Halvex Release"
    virtual std::string GetPrintedOn(); // "Printed on:  " and the local date and time
    virtual std::string GetFooterLeft(); // the legal notice
    virtual std::string GetFooterRight(); // empty: "Page %d of %d"
    virtual int HasTitle(); // 1
    virtual std::string GetTitle(); // "TITLE"
    virtual int GetSubTitleCount(); // 0
    virtual std::string GetSubTitle(std::uint32_t index); // "SubTitle"
    virtual std::string GetLogoFile(); // empty: no logo
    virtual float GetLogoScale(); // 1.0
    virtual std::string GetInfoCaption(); // "General Information:"
    virtual int GetInfoRowCount(); // 0
    virtual std::string GetInfoCell(std::uint32_t row, std::uint32_t col); // empty
    virtual std::string GetDescriptionCaption(); // "Description:"
    virtual std::string GetDescription(); // empty; lines separated by CR LF
    virtual std::string GetSettingsCaption(); // "Properties:"
    virtual std::string GetSettings(); // empty; lines separated by CR LF
    virtual int GetHeadingColCount(); // GetColCount()
    virtual float GetHeadingColWidth(std::uint32_t row, std::uint32_t col); // GetColWidth(row, col)
    virtual int GetHeadingRowCount() = 0;
    virtual std::string GetHeadingCell(std::uint32_t row, std::uint32_t col) = 0;
    virtual int GetHeadingAlign(std::uint32_t row, std::uint32_t col); // GetCellAlign(row, col)
    virtual int GetColCount() = 0;
    virtual float GetColWidth(std::uint32_t line, std::uint32_t col); // 1.0
    virtual int GetLineCount() = 0;
    virtual std::string GetCell(std::uint32_t line, std::uint32_t col) = 0;
    virtual std::uint32_t GetCellColor(std::uint32_t line, std::uint32_t col); // 0 (black)
    virtual QKPrintStyles GetCellStyles(std::uint32_t line, std::uint32_t col); // empty
    virtual int GetFontSize(); // 10
    virtual std::string GetFontName(); // "Arial"
    virtual bool IsFixedPitch(); // false
    virtual int GetCellAlign(std::uint32_t line, std::uint32_t col); // 0
    virtual QKPrintStyles GetLineStyles(std::uint32_t line); // empty
    virtual std::uint32_t GetLineColor(std::uint32_t line); // white (0x00FFFFFF): no fill
};
