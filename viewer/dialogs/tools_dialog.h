#pragma once

#include "viewer/dialogs/open_test_data_dialog.h"
#include "viewer/dialogs/tool_entry_dialog.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QListWidgetItem;

namespace Ui {
class ToolsDialog;
}

// "Tools Editor": the user tools of the Tools menus, listed by name ignoring case, added,
// edited, removed and tried out. Every change goes to the store first and shows in the list only
// once the store took it; a refused write says "Unable to save tool settings". The callers
// rebuild their Tools menus when it closes.
class ToolsDialog : public QDialog
{
    Q_OBJECT

public:
    // The most tools the editor and the menus list (ids 3900 to 3999).
    static constexpr int MaxTools = 100;

    // programsFolder: where the entry dialog's Browse starts.
    ToolsDialog(QWidget *parent, std::string programsFolder);
    ~ToolsDialog() override;

    // The entry dialog's run (exec when empty), for tests.
    using EntryRunner = std::function<int(ToolEntryDialog &dialog)>;
    void SetEntryRunner(EntryRunner runner) { entryRunner_ = std::move(runner); }
    // Test's start of the program (StartToolProgram when empty).
    using ToolStarter
            = std::function<bool(const std::string &program, const std::string &parameters)>;
    void SetToolStarter(ToolStarter starter) { starter_ = std::move(starter); }
    void SetHelpOpener(std::function<void()> opener) { helpOpener_ = std::move(opener); }
    void SetBrowseRunner(FileListDialogRunner runner) { browseRunner_ = std::move(runner); }

    void Add();
    void Edit();
    void Remove();
    void Test();

    // The listed menu names, top to bottom.
    std::vector<std::string> ListedNames() const;
    int ToolCount() const { return toolCount_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Load();
    void ShowSelected();
    void Select(int row);
    void UpdateButtons();
    int Insert(const std::string &name);
    std::string SelectedName() const;
    std::vector<std::string> NamesBut(int row) const;
    int RunEntry(ToolRecord &record, ToolEntryDialog::Mode mode, int skipRow);
    static void SaveFailed();

    std::unique_ptr<Ui::ToolsDialog> ui_;
    std::string programsFolder_;
    int toolCount_ = 0;
    // The shown tool's program and parameters; a tool whose value cannot be read is not
    // available, and Test starts nothing for it.
    std::string shownProgram_;
    std::string shownParameters_;
    bool shownAvailable_ = false;
    EntryRunner entryRunner_;
    ToolStarter starter_;
    std::function<void()> helpOpener_;
    FileListDialogRunner browseRunner_;
};
