#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutDialog;
}

// The viewer's own About box: its version and the lowest interface library version it accepts,
// centred on the screen.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    QString VersionText() const;
    QString LibraryText() const;

private:
    std::unique_ptr<Ui::AboutDialog> ui_;
};
