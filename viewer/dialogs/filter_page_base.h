#pragma once

#include <QWidget>

#include <cstdint>

struct FilterSheetSetup;
class QDialogButtonBox;

namespace postprocess {
struct PostProcessTable;
}

// The common base of the Post Process sheet's pages: each page edits the sheet's work table,
// takes what it shows back into it when the sheet's OK asks it (CanClose), and has a Help
// button that opens the sheet's help topic.
class TDlgFilter : public QWidget
{
    Q_OBJECT

public:
    TDlgFilter(const FilterSheetSetup &setup, postprocess::PostProcessTable &table);
    ~TDlgFilter() override;

    // Run when the sheet's OK applies the page: true when the page's entries are taken into
    // the table, false to keep the sheet open.
    virtual bool CanClose() = 0;
    // The page became the shown one.
    virtual void SetActive();
    // The help topic of the sheet.
    virtual void Help();

    static constexpr const char *HelpFile = "Halvex";
    static constexpr std::uint32_t HelpContext = 706;

protected:
    // The page's Help button runs Help.
    void ConnectHelp(QDialogButtonBox *buttons);

    const FilterSheetSetup &setup_;
    postprocess::PostProcessTable &table_;
};
