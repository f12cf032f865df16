#pragma once

#include "viewer/controls/qk_prop_sheet.h"

#include <cstdint>
#include <functional>

class QPushButton;
class TDlgPreferences;
class TDrawWindow;

// "Plot Settings": the plot preferences page by page. The sheet makes its seven pages in tab
// order; each page reads its values when its tab is first shown, and writes them back only
// when the sheet applies (Apply, OK, the Printing page's Print... or the colour dialog).
class PlotPrefSheet : public QKPropSheet
{
    Q_OBJECT

public:
    PlotPrefSheet(TDrawWindow &owner, const QString &title, int startPage);
    ~PlotPrefSheet() override;

    // Runs the sheet modally: 1 after OK, else 0.
    int Execute();

    // Every page shown so far saves its values and tells the plot window.
    void ApplyPages();
    // A page's control was touched: Apply becomes available.
    void PageChanged(TDlgPreferences &page);

    TDlgPreferences *Page(int index) const;
    QPushButton *ApplyButton() const { return apply_; }
    QPushButton *HelpButton() const { return help_; }

    // Opens the help file at a page's context; replaceable by tests.
    using HelpOpener = std::function<void(std::uint32_t context)>;
    void SetHelpOpener(HelpOpener opener) { helpOpener_ = std::move(opener); }
    void OpenHelp(std::uint32_t context) const;

    // OK applies every shown page, then closes the sheet.
    void accept() override;

private:
    TDrawWindow &owner_;
    QPushButton *apply_;
    QPushButton *help_;
    HelpOpener helpOpener_;
};
