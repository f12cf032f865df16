#include "viewer/dialogs/save_file_dialog.h"

#include "platform/files.h"
#include "platform/qt/windows1252.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

bool RunSaveFileDialog(QWidget *parent, OpenFileData &data, const std::string &title)
{
    using platform::qt::fromWindows1252;
    QFileDialog dialog(parent, fromWindows1252(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Replacing an existing file is asked about first.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilters(fromWindows1252(QtNameFilters(data.filter)).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(fromWindows1252(data.defaultExtension));
    if (!data.initialFolder.empty())
        dialog.setDirectory(QFile::decodeName(platform::nativePath(data.initialFolder).c_str()));
    if (!data.fileName.empty())
        dialog.selectFile(QFile::decodeName(data.fileName.c_str()));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    // Kept as the file system's own bytes, so that what is written is what was chosen.
    data.fileName = QFile::encodeName(files.front()).toStdString();
    return true;
}
