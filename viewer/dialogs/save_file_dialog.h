#pragma once

#include "viewer/dialogs/open_test_data_dialog.h"

#include <functional>
#include <string>

class QWidget;

// The save dialogs of the viewer (Save Recorded Data, Save Test As, the CSV export): a file
// name to write, an existing one only after the user agreed to replace it. The data's filter,
// default extension, initial folder and proposed name (a name alone or a path) are shown; on OK
// data.fileName is the chosen path.
using SaveDialogRunner
        = std::function<bool(QWidget *parent, OpenFileData &data, const std::string &title)>;

// Qt's file dialog in save mode, owned by the parent.
bool RunSaveFileDialog(QWidget *parent, OpenFileData &data, const std::string &title);
