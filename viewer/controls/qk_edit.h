#pragma once

#include <QPlainTextEdit>
#include <QRect>

// A read-only text area in the system's fixed-pitch font whose owner handles the keys typed in
// it: every key press and release is posted on to the parent widget before the area scrolls or
// selects as usual, so the parent reacts after the area has finished. F9 opens the context menu
// as a right click does and is not handled as a key by the area, so the parent sees the release
// of F9 but not its press.
class QK_EDIT : public QPlainTextEdit
{
    Q_OBJECT

public:
    // A null geometry leaves the placement to the parent's layout. The text limit is kept for
    // callers that ask; a read-only area takes no typed text it could bound. A single-line area
    // neither wraps nor shows scroll bars.
    QK_EDIT(QWidget *parent, int id, const QString &text, const QRect &geometry = QRect(),
            int textLimit = 0, bool multiLine = true);
    ~QK_EDIT() override;

    int Id() const { return id_; }
    int TextLimit() const { return textLimit_; }
    bool IsMultiLine() const { return multiLine_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void forwardToParent(const QKeyEvent *event);
    void openContextMenu();

    int id_;
    int textLimit_;
    bool multiLine_;
};
