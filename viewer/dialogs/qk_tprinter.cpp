#include "viewer/dialogs/qk_tprinter.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

std::optional<std::string> RunPrintDialog(QWidget *parent, const std::string &current)
{
    QPrinter printer;
    if (!current.empty())
        printer.setPrinterName(QString::fromStdString(current));
    QPrintDialog dialog(&printer, parent);
    // Only the printer is chosen here: pages and copies are the viewer's own settings.
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return printer.printerName().toStdString();
}

} // namespace

QKTPrinter::QKTPrinter(const std::string &storedName)
{
    const bool stored = !storedName.empty()
            && !QPrinterInfo::printerInfo(QString::fromStdString(storedName)).isNull();
    Select(stored ? storedName : QPrinterInfo::defaultPrinterName().toStdString());
}

void QKTPrinter::Select(const std::string &name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull()) {
        device_.clear();
        port_.clear();
        return;
    }
    device_ = info.printerName().toStdString();
    port_ = info.location().isEmpty() ? std::string("local") : info.location().toStdString();
}

bool QKTPrinter::Setup(QWidget *parent)
{
    const std::optional<std::string> name
            = chooser_ ? chooser_(parent, device_) : RunPrintDialog(parent, device_);
    if (!name)
        return false;
    // A name the system does not know (any more) is kept as typed: the printer program then
    // falls back to the default printer.
    Select(*name);
    if (device_.empty()) {
        device_ = *name;
        port_.clear();
    }
    chosen_ = true;
    return true;
}
