#pragma once

#include <QDialog>

class QDialogButtonBox;
class QTabWidget;

// The base of the viewer's property sheets: a dialog of tabbed pages with OK and Cancel that
// centres itself on the screen whenever it is shown, whatever its owner's position.
class QKPropSheet : public QDialog
{
    Q_OBJECT

public:
    // startPage is the page shown first (ignored when out of range once the pages are added).
    explicit QKPropSheet(QWidget *parent = nullptr, const QString &title = QString(),
                         int startPage = 0);
    ~QKPropSheet() override;

    // Adds a page, which the sheet then owns, and answers its index.
    int AddPage(QWidget *page, const QString &label);
    QTabWidget *Pages() const { return pages_; }
    QDialogButtonBox *Buttons() const { return buttons_; }

    // Asked before the sheet is left with OK; the base sheet has nothing to check.
    virtual bool CanClose();

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTabWidget *pages_;
    QDialogButtonBox *buttons_;
    int startPage_;
    bool shownOnce_ = false;
};
