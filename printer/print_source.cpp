/*
 * Gives the answers a print source falls back on, so that a derived source overrides just what
 * differs and supplies the heading cells, the column and line counts and the body cells itself.
 * Some defaults ask another virtual method instead of holding a value: overriding the title also
 * changes the document title, and overriding the column count, width or alignment also changes the
 * heading rows. The information, description and settings blocks default to no rows and no text.
 */
#include "printer/print_source.h"

#include "support/date_text.h"
#include "support/registry_values.h"

namespace {

// The deliverable's own name and legal notice, shown in every page header and footer.
constexpr const char *ProductName = "Korvath32 Test Data Printer";
constexpr const char *LegalNotice = "Copyright (c) 2024 Korvath32 project. All rights reserved.";

// The release value is read into a buffer of this many characters, terminator included.
constexpr std::uint32_t ReleaseBufferSize = 260;

} // namespace

std::string QKPrintSource::GetDocTitle()
{
    return GetTitle();
}

// A release of 2.1 gives "Korvath32 Test Data Printer V2.1"; when the read fails or the value is
// empty, the bare product name is left.
std::string QKPrintSource::GetProductLine()
{
    std::string line = ProductName;
    std::string release;
    // Without creating a missing value: the header must not change the settings.
    if (GetSuiteRegString("Common", "Halvex Release", release, ReleaseBufferSize, false)
        && !release.empty())
        line += " V" + release;
    return line;
}

std::string QKPrintSource::GetPrintedOn()
{
    return "Printed on:  " + FormatStampText(LocalStampText());
}

std::string QKPrintSource::GetFooterLeft()
{
    return LegalNotice;
}

std::string QKPrintSource::GetFooterRight()
{
    return {};
}

int QKPrintSource::HasTitle()
{
    return 1;
}

std::string QKPrintSource::GetTitle()
{
    return "TITLE";
}

int QKPrintSource::GetSubTitleCount()
{
    return 0;
}

std::string QKPrintSource::GetSubTitle(std::uint32_t)
{
    return "SubTitle";
}

std::string QKPrintSource::GetLogoFile()
{
    return {};
}

float QKPrintSource::GetLogoScale()
{
    return 1.0f;
}

std::string QKPrintSource::GetInfoCaption()
{
    return "General Information:";
}

int QKPrintSource::GetInfoRowCount()
{
    return 0;
}

std::string QKPrintSource::GetInfoCell(std::uint32_t, std::uint32_t)
{
    return {};
}

std::string QKPrintSource::GetDescriptionCaption()
{
    return "Description:";
}

std::string QKPrintSource::GetDescription()
{
    return {};
}

std::string QKPrintSource::GetSettingsCaption()
{
    return "Properties:";
}

std::string QKPrintSource::GetSettings()
{
    return {};
}

int QKPrintSource::GetHeadingColCount()
{
    return GetColCount();
}

// The heading row is passed on as a body line index, so a source whose widths vary by line has to
// override this as well.
float QKPrintSource::GetHeadingColWidth(std::uint32_t row, std::uint32_t col)
{
    return GetColWidth(row, col);
}

int QKPrintSource::GetHeadingAlign(std::uint32_t row, std::uint32_t col)
{
    return GetCellAlign(row, col);
}

float QKPrintSource::GetColWidth(std::uint32_t, std::uint32_t)
{
    return 1.0f;
}

std::uint32_t QKPrintSource::GetCellColor(std::uint32_t, std::uint32_t)
{
    return 0;
}

QKPrintStyles QKPrintSource::GetCellStyles(std::uint32_t, std::uint32_t)
{
    return {};
}

int QKPrintSource::GetFontSize()
{
    return 10;
}

std::string QKPrintSource::GetFontName()
{
    return "Arial";
}

bool QKPrintSource::IsFixedPitch()
{
    return false;
}

int QKPrintSource::GetCellAlign(std::uint32_t, std::uint32_t)
{
    return 0;
}

QKPrintStyles QKPrintSource::GetLineStyles(std::uint32_t)
{
    return {};
}

std::uint32_t QKPrintSource::GetLineColor(std::uint32_t)
{
    return 0x00FFFFFF;
}
