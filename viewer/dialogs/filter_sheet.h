#pragma once

#include "viewer/controls/qk_prop_sheet.h"
#include "viewer/dialogs/filter_sheet_setup.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class COMMENT_DLG;
class FILTER_DLG;
class SPEC_DLG;

namespace postprocess {
struct PostProcessTable;
}

// "Post Process Test Data": the pages "Filter", "Test Description" and "Specifications" over
// the data window's work table. OK closes the sheet only when every page takes its entries.
class FilterSheet : public QKPropSheet
{
    Q_OBJECT

public:
    FilterSheet(QWidget *parent, postprocess::PostProcessTable &table, FilterSheetSetup setup);
    ~FilterSheet() override;

    // The pages asked in turn, the Filter page last: its questions (nothing chosen, a file to
    // be replaced) come only once every entry is good. The Filter page's answer closes.
    bool CanClose() override;

    const FilterSheetSetup &Setup() const { return setup_; }
    FILTER_DLG *FilterPage() const { return filter_; }
    COMMENT_DLG *CommentPage() const { return comment_; }
    SPEC_DLG *SpecPage() const { return spec_; }

private:
    FilterSheetSetup setup_;
    FILTER_DLG *filter_;
    COMMENT_DLG *comment_;
    SPEC_DLG *spec_;
};
