#pragma once

#include "viewer/document/column_report.h"

#include "processing/column_statistics.h"

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class COMBO;
class QAction;
class QK_EDIT;
class TestDocument;

// "Column Data": the averages, maximums and minimums of every channel of the ten channel pages
// over a chosen range of the shown test's lines, one report of the current page at a time. Two
// lists choose the first and the last line of the range; the display mode and the range are
// kept under Applications\Ostrel ("ColumnInfoMode", "ColumnAvgRngPersist", "ColumnAvgRngMin",
// "ColumnAvgRngMax"). All ten pages are computed at once; a page change only refills the lists
// and shows that page's report. The data window owns the window, tells it the page and asks for
// a recomputation after a load.
class ColAvgWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Messages and commands of the window (Message, Post).
    static constexpr std::uint32_t RecalcColumnsMessage = 2705; // wParam 1 keeps the range
    static constexpr std::uint32_t SelectPageMessage = 1853; // wParam the page 0 to 9
    static constexpr int CmAverages = 2700;
    static constexpr int CmMaximums = 2701;
    static constexpr int CmMinimums = 2702;
    static constexpr int CmShowReport = 2706;
    static constexpr int CmMaintainRange = 2801;
    static constexpr int CmCloseWindow = 24310;
    static constexpr int CmHelpContents = 1857;
    static constexpr int CmUsingHelp = 1858;
    static constexpr int EditId = 2707;
    static constexpr int FirstListId = 2708;
    static constexpr int LastListId = 2709;

    // dataWindow is the owner: keys reach it, the wait cursor shows on it, and the window sits
    // at the top left of its client area. The statistics read the document's loaded test
    // through the library (the binding's calls when none is given).
    ColAvgWindow(QWidget *dataWindow, TestDocument &document, int page,
                 columnreport::ColumnLibrary library = {});
    ~ColAvgWindow() override;

    // What closing the window from its system menu, F5 or its Close Window command asks the
    // owner to do (the owner destroys it); without one the window only hides.
    void setCloseRequest(std::function<void()> request) { closeRequest_ = std::move(request); }

    // The layout, then a recomputation posted to itself.
    void SetupWindow();

    // One message or command (WM_COMMAND as 0x111 with the id in wParam); Post queues it.
    void Message(std::uint32_t message, std::uint32_t wParam);
    void Post(std::uint32_t message, std::uint32_t wParam);
    void Command(int id) { Message(0x111, std::uint32_t(id)); }

    // The statistics are stale: the next recomputation computes them again.
    void MarkStale() { recompute_ = true; }
    bool IsStale() const { return recompute_; }

    int Mode() const { return mode_; }
    int Page() const { return page_; }
    columnstats::LineRange Range(int page) const;
    const std::string &Report(int page, int mode) const;
    const columnstats::PageStatistics &Statistics(int page) const;
    COMBO *FirstList() const { return firstList_; }
    COMBO *LastList() const { return lastList_; }
    QK_EDIT *TextArea() const { return edit_; }
    // The check marks of the Display menu as they stand now.
    bool IsChecked(int id) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void BuildMenu();
    void Recalc(bool keep);
    void LoadColumnRange(bool keep);
    void FillRangeLists();
    void SelectRangeItems();
    void CalcColumnStats();
    void ShowReport();
    void SetMode(int mode);
    void ToggleMaintainRange();
    void RangeChosen();
    void UpdateCheckMarks();
    void SetBusy(bool busy);
    void ForwardKey(QKeyEvent *event);
    void RequestClose();

    QWidget *dataWindow_;
    TestDocument &document_;
    columnreport::ColumnLibrary library_;
    bool recompute_ = true;
    int mode_ = 0;
    int page_ = 0;
    QK_EDIT *edit_ = nullptr;
    COMBO *firstList_ = nullptr;
    COMBO *lastList_ = nullptr;
    std::array<QAction *, 4> displayActions_ {}; // the three modes and Maintain Range
    std::array<columnstats::LineRange, 10> ranges_ {};
    std::array<columnstats::PageStatistics, 10> statistics_ {};
    std::array<std::array<std::string, columnreport::ModeCount>, 10> reports_ {};
    std::function<void()> closeRequest_;
};
