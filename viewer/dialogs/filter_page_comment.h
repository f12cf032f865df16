#pragma once

#include "viewer/dialogs/filter_page_base.h"

#include <memory>

namespace Ui {
class CommentPage;
}

class QPlainTextEdit;

// The "Test Description" page: the text the new file carries as its test description.
class COMMENT_DLG : public TDlgFilter
{
    Q_OBJECT

public:
    enum Control { CommentEdit = 3044 };

    COMMENT_DLG(const FilterSheetSetup &setup, postprocess::PostProcessTable &table);
    ~COMMENT_DLG() override;

    // The caret at the end of the first line, each time the page is shown.
    void SetActive() override;
    // The text (at most 5279 characters) becomes the table's comment text.
    bool CanClose() override;

    QPlainTextEdit *Edit() const;

private:
    std::unique_ptr<Ui::CommentPage> ui_;
};
