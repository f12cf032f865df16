/*
 * Builds a three-page sheet over one shared table and, when the sheet is to close, asks the pages
 * in turn, bringing a refusing page to the front.
 */
#include "viewer/dialogs/filter_sheet.h"

#include "viewer/dialogs/filter_page_comment.h"
#include "viewer/dialogs/filter_page_filter.h"
#include "viewer/dialogs/filter_page_spec.h"

#include <QTabWidget>

// setup_ is declared before the pages, so it is filled before they receive it; the parameter has
// been moved from by then.
FilterSheet::FilterSheet(QWidget *parent, postprocess::PostProcessTable &table,
                         FilterSheetSetup setup)
    : QKPropSheet(parent, QStringLiteral("Post Process Test Data"))
    , setup_(std::move(setup))
    , filter_(new FILTER_DLG(setup_, table))
    , comment_(new COMMENT_DLG(setup_, table))
    , spec_(new SPEC_DLG(setup_, table))
{
    AddPage(filter_, QStringLiteral("Filter"));
    AddPage(comment_, QStringLiteral("Test Description"));
    AddPage(spec_, QStringLiteral("Specifications"));
    // Connected after the pages are added, so the tab changes of adding them activate nothing.
    connect(Pages(), &QTabWidget::currentChanged, this, [this](int index) {
        if (auto *page = qobject_cast<TDlgFilter *>(Pages()->widget(index)))
            page->SetActive();
    });
}

FilterSheet::~FilterSheet() = default;

bool FilterSheet::CanClose()
{
    if (!spec_->CanClose()) {
        Pages()->setCurrentWidget(spec_);
        return false;
    }
    comment_->CanClose();
    if (!filter_->CanClose()) {
        Pages()->setCurrentWidget(filter_);
        return false;
    }
    return true;
}
