#pragma once

#include "viewer/dialogs/filter_sheet.h"

#include "processing/post_process_job.h"

#include <functional>
#include <memory>
#include <string>

class MX610;
class QWidget;
class TestDocument;

// The Post Process command of the data window: the shown saved test smoothed in the channels
// chosen in "Post Process Test Data", with the description and specification values edited
// there, written as a new file (by default the next free numbered name in the data folder),
// and that file shown. The work table lives here from run to run, so the filter order and the
// name order keep the user's last choice.
class PostProcessCommand
{
public:
    PostProcessCommand(const MX610 &library, const TestDocument &document);
    ~PostProcessCommand();
    PostProcessCommand(const PostProcessCommand &) = delete;
    PostProcessCommand &operator=(const PostProcessCommand &) = delete;

    // What the viewer does around a run: shows a file (the view's code, 0 or 7 shown), and
    // shows the source again after a failure.
    struct Viewer
    {
        std::function<int(const std::string &path)> view;
        std::function<void(const std::string &path)> showAgain;
    };

    // Runs the command over the owner. Answers 0 when the new file is shown, -1 when nothing
    // was made (no saved file shown, the table not filled, Cancel), else the error shown (1 the
    // smoothing failed, 2 the file was not written, 3 it was not shown).
    int PostProcessTestData(QWidget *owner, const std::string &lastFolder, const Viewer &viewer);

    // Runs the sheet to its end; exec unless a test replaced it.
    using SheetRunner = std::function<int(FilterSheet &sheet)>;
    void SetSheetRunner(SheetRunner runner) { sheetRunner_ = std::move(runner); }
    // The sheet's file dialogs and help; Qt's and the help file unless a test replaced them.
    void SetSaveDialog(SaveDialogRunner runner) { saveDialog_ = std::move(runner); }
    void SetOpenDialog(OpenDialogRunner runner) { openDialog_ = std::move(runner); }
    void SetHelpOpener(std::function<void()> opener) { helpOpener_ = std::move(opener); }

    const postprocess::PostProcessTable &Table() const { return *table_; }

private:
    FilterSheetSetup MakeSetup(const std::string &lastFolder) const;

    const MX610 &library_;
    const TestDocument &document_;
    // The block is large; it stays in one place for the pages that edit it.
    std::unique_ptr<postprocess::PostProcessTable> table_;
    SheetRunner sheetRunner_;
    SaveDialogRunner saveDialog_;
    OpenDialogRunner openDialog_;
    std::function<void()> helpOpener_;
};
