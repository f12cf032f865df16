#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class AvgSavedDialog;
}

class QCheckBox;
class QPushButton;

// "Average Data Saved OK": the question whether the averaged tests' files are to be deleted,
// with "Always display this dialog box." ticked while the prompt is on. Each click on the box
// flips the prompt setting at once (through the toggle given), so unticking it stops the
// question for later runs. "Yes (Delete)" accepts; "&No" is the default button.
class AvgSavedDlg : public QDialog
{
    Q_OBJECT

public:
    enum Control {
        MessageText = 2394,
        PromptBox = 2393,
        DeleteButton = 1,
        NoButton = 2,
    };

    AvgSavedDlg(QWidget *parent, const std::string &message, bool prompt,
                std::function<void()> togglePrompt);
    ~AvgSavedDlg() override;

    // The question as given (the suite's bytes).
    const std::string &Message() const;
    QCheckBox *Box() const;
    QPushButton *Button(int id) const;

private:
    std::unique_ptr<Ui::AvgSavedDialog> ui_;
    std::function<void()> togglePrompt_;
    std::string message_;
};
