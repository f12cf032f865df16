#pragma once

#include "viewer/dialogs/filter_page_base.h"

#include <array>
#include <memory>
#include <string>

namespace Ui {
class SpecPage;
}

class QLabel;
class QLineEdit;
class QPushButton;

// The "Specifications" page: a row of name and value for each specification channel of the
// shown test, and "Load from &File", which takes the values of a specification (.CST) file of
// the test's configuration. Only the values the user changed are written back.
class SPEC_DLG : public TDlgFilter
{
    Q_OBJECT

public:
    static constexpr int RowCount = 23;
    // The control ids: value edits 3061 on, name labels 3091 on, one per row.
    enum Control {
        LoadButton = 3060,
        FirstValueEdit = 3061,
        FirstNameLabel = 3091,
        TitleLine = 3114,
        SecondLine = 3115,
    };

    SPEC_DLG(const FilterSheetSetup &setup, postprocess::PostProcessTable &table);
    ~SPEC_DLG() override;

    // "Load from &File": a specification file chosen and checked; a good one becomes the
    // table's specification record and the rows show its values. A bad one is reported and
    // nothing changes.
    void LoadSpecFile();
    // The rows whose text changed since they were shown become the table's values; a changed
    // row that is no number is refused with a box and keeps the sheet open.
    bool CanClose() override;

    QLineEdit *ValueEdit(int row) const;
    QLabel *NameLabel(int row) const;
    // The channel a row shows, 0 for a hidden row.
    int RowChannel(int row) const { return rowChannel_[static_cast<std::size_t>(row)]; }
    QLabel *Title() const;
    QLabel *Second() const;
    QPushButton *Load() const;

private:
    void ShowRowText(std::size_t row, const std::string &text);
    // Every shown row's value from the table, remembered as shown.
    void ShowTableValues();

    std::unique_ptr<Ui::SpecPage> ui_;
    std::array<QLineEdit *, RowCount> edits_ {};
    std::array<QLabel *, RowCount> labels_ {};
    std::array<int, RowCount> rowChannel_ {};
    std::array<int, RowCount> rowDecimals_ {};
    std::array<std::string, RowCount> shownText_ {};
};
