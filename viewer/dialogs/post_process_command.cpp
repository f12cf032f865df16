/*
 * Turns the shown saved test into a new, smoothed file and has the viewer show it.
 * PostProcessTestData proposes an output path, fills the channel table, lets the user edit that
 * table in a FilterSheet, then runs the job, writes its image and calls the viewer. The table is
 * shared by all these steps and outlives each run, so their order matters: the output path is read
 * back only after the sheet has closed. A failure before the job answers -1; a later one gives a
 * numbered error and shows the source again.
 */
#include "viewer/dialogs/post_process_command.h"

#include "viewer/core/post_process_rules.h"
#include "viewer/core/view_rules.h"
#include "viewer/document/bound_library_facts.h"
#include "viewer/document/test_document.h"
#include "viewer/document/wait_cursor.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "datamodel/text_helpers.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "support/byte_order.h"
#include "support/path.h"

namespace {

namespace rules = postprocessrules;

constexpr std::int32_t LoadedTest = 1;

void jobErrorBox(int code)
{
    // What the job found, as its own box; the command's box follows.
    platform::messageBox(postprocess::ErrorText(code), "ERROR",
                         platform::MB_OK | platform::MB_ICONSTOP);
}

} // namespace

// These defaults are set once per command object, not per run, so they apply only until the user
// changes them in the sheet.
PostProcessCommand::PostProcessCommand(const MX610 &library, const TestDocument &document)
    : library_(library)
    , document_(document)
    , table_(std::make_unique<postprocess::PostProcessTable>())
{
    table_->smoothingAmount = 3;
    table_->nameOrder = 1;
    table_->selectAll = 0;
}

PostProcessCommand::~PostProcessCommand() = default;

FilterSheetSetup PostProcessCommand::MakeSetup(const std::string &lastFolder) const
{
    FilterSheetSetup setup;
    setup.lineCount = document_.LineCount();
    setup.sourcePath = document_.FilePath();
    setup.lastFolder = lastFolder;
    setup.configFolder = regparam::Read(library_, regparam::Config);
    setup.testConfigName = TrimText(view::LibraryText(library_.GetConfigFilename(LoadedTest, 0)));
    // Channels 77 to 99 are offered, both ends included, and those the library does not report as
    // valid are left out. Of the format only the low byte is kept: 0x0302 would give 2.
    for (std::uint16_t c = 77; c <= 99; ++c) {
        if (library_.IsChannelValid(c, LoadedTest) != 1)
            continue;
        setup.specChannels.push_back(
                {c, TrimText(view::LibraryText(library_.GetChannelName(c, LoadedTest))),
                 library_.GetChannelValue(LoadedTest, c),
                 library_.GetChannelFormat(c, LoadedTest) & 0xFF});
    }
    setup.saveDialog = saveDialog_;
    setup.openDialog = openDialog_;
    setup.helpOpener = helpOpener_;
    return setup;
}

int PostProcessCommand::PostProcessTestData(QWidget *owner, const std::string &lastFolder,
                                            const Viewer &viewer)
{
    if (!document_.IsSavedFileShown())
        return -1;
    // A copy, so showAgain still gets the old path if viewing the output changes what the document
    // shows.
    const std::string source = document_.FilePath();
    if (source.empty())
        return -1;

    postprocess::PostProcessTable &table = *table_;
    const std::string proposed
            = rules::ProposedOutputPath(source, regparam::Read(library_, regparam::Data));
    // The proposal goes into the table's fixed-size field before the sheet opens, so the sheet
    // starts from it.
    qkbytes::writeFieldText(table.outputPath.data(), 0, table.outputPath.size(), proposed);
    const postprocess::LibraryFacts facts
            = BoundLibraryFacts(library_, [this] { return document_.FilePath(); });
    const int filled = postprocess::PostProcessJob::FillChannelTable(table, source, 0, facts);
    if (filled != postprocess::NoError) {
        jobErrorBox(filled);
        return -1;
    }

    {
        // The sheet works on the table itself, not on a copy. The block ends its life before the
        // job starts.
        FilterSheet sheet(owner, table, MakeSetup(lastFolder));
        const int answer = sheetRunner_ ? sheetRunner_(sheet) : sheet.exec();
        if (answer != QDialog::Accepted)
            return -1;
    }

    const std::string output(qkbytes::fieldText({table.outputPath.data(), table.outputPath.size()},
                                                0, table.outputPath.size()));
    int error = 0;
    {
        // The block restores the cursor before the closing error box and showAgain.
        WaitCursor cursor;
        const postprocess::PostProcessJob job(source, table, facts);
        const postprocess::RunResult result = job.Run();
        // A run counts as good only with both NoError and an image, since the image is
        // dereferenced below.
        if (result.code != postprocess::NoError || !result.image) {
            jobErrorBox(result.code);
            error = 1;
        } else if (postprocess::PostProcessJob::WriteImage(
                           *result.image, platform::nativePath(output), result.image->size())
                   != 0) {
            error = 2;
        } else {
            // Stored once the file is written and before it is viewed, so the name stays stored
            // even when viewing fails with 3. OpenTestDataDialog reads the same key for its
            // proposed name.
            library_.SetRegistryParam(regparam::LastSaveFName, PathName(output).c_str(), nullptr);
            // A viewer without a view function counts as a file that was not shown.
            if (!viewer.view || !view::IsLoadSuccess(viewer.view(output)))
                error = 3;
        }
    }
    if (error != 0) {
        platform::messageBox(rules::RunErrorText(error), "Error...",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        if (viewer.showAgain)
            viewer.showAgain(source);
    }
    return error;
}
