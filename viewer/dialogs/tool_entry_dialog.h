#pragma once

#include "viewer/dialogs/open_test_data_dialog.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class ToolEntryDialog;
}

// A user tool as the Tools editor and its entry dialog share it: Windows-1252 bytes.
struct ToolRecord
{
    std::string name; // the menu name, without an access-key ampersand
    std::string path;
    std::string parameters;
};

// "Enter tool information...": the menu name, program path and parameters of one tool. In add
// mode the menu name is open only once a path has been typed or browsed. OK needs a path that
// names a readable file and a menu name that no other tool of the list has (ignoring case).
class ToolEntryDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { Add, Edit };

    // otherNames: the menu names of the list's other tools; programsFolder: where Browse starts
    // when no program has been browsed for in this process.
    ToolEntryDialog(QWidget *parent, ToolRecord &record, Mode mode,
                    std::vector<std::string> otherNames, std::string programsFolder);
    ~ToolEntryDialog() override;

    void accept() override;
    void done(int result) override;

    // The Browse button's file dialog (Qt's when empty).
    void SetBrowseRunner(FileListDialogRunner runner) { browseRunner_ = std::move(runner); }
    void Browse();

    Mode EntryMode() const { return mode_; }

private:
    std::unique_ptr<Ui::ToolEntryDialog> ui_;
    ToolRecord &record_;
    Mode mode_;
    std::vector<std::string> otherNames_;
    std::string programsFolder_;
    FileListDialogRunner browseRunner_;
};

// The editor forgets the program browsed for last each time it opens.
void ForgetBrowsedTool();
