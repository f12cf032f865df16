#pragma once

#include <QPlainTextEdit>

// The test description's multi-line edit: Enter starts a new line, F9 opens the standard edit
// menu as a right click does, Ctrl+Tab moves to the next control and Alt+Backspace undoes, as
// the editor's hints say; every other key behaves as in a plain edit control.
class COMMENTS_EDIT : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit COMMENTS_EDIT(QWidget *parent = nullptr);

    // The edit menu of a right click (or F9), built fresh each time; the caller owns it.
    QMenu *MakeEditMenu();

signals:
    // F9 was pressed: the edit menu is on its way (tests watch this rather than the popup).
    void editMenuRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
