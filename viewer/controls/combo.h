#pragma once

#include <QComboBox>
#include <QRect>

// A combo box whose items stay in the order they were added, on which F5 closes the window it
// sits in (the owner's quick way out without leaving the keyboard).
class COMBO : public QComboBox
{
    Q_OBJECT

public:
    // A null geometry leaves the placement to the parent's layout. An editable box takes at
    // most textLimit characters in its edit field (0: no limit of its own).
    COMBO(QWidget *parent, int id, const QRect &geometry = QRect(), bool editable = false,
          int textLimit = 0);
    ~COMBO() override;

    int Id() const { return id_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int id_;
};
