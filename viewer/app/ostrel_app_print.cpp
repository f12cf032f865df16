// Print and Print Setup: the settings the user leaves, and the printer program started on the
// shown test for each chosen channel group.

#include "viewer/app/ostrel_app.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/print_setup.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_settings.h"
#include "viewer/dialogs/print_setup_dialog.h"
#include "viewer/dialogs/qk_tprinter.h"
#include "viewer/document/test_document.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/output/print_job.h"
#include "viewer/table/tab_win.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "support/print_settings.h"
#include "support/problem_box.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace ps = printsettings;

constexpr std::string_view PrinterProgram = "QKDataPrinter";
constexpr std::string_view SuiteHelpFile = "Halvex";
constexpr std::int32_t QkdFileType = 7;
constexpr std::string_view PrintProblem = "Print Problem";
constexpr std::string_view CannotPrint = "Halvex cannot print the test data.";

void ShowPrintProblem(std::string_view details, std::string_view solution, int code = 0)
{
    ShowProblemBox(PrintProblem, CannotPrint, details, solution, platform::MB_ICONSTOP, code);
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

} // namespace

void ostrelApp::CmPrint()
{
    if (printsetup::IsPromptBeforePrint() && !EditPrintOptions())
        return;
    PrintViaUtility();
}

void ostrelApp::CmPrintSetup()
{
    if (EditPrintOptions())
        PrintViaUtility();
}

QKTPrinter *ostrelApp::GetPrinter()
{
    if (!printer_) {
        printer_ = std::make_unique<QKTPrinter>(
                ReadViewerValue(ps::PrinterNameValue, "", ps::PrinterNameSize));
    }
    return printer_.get();
}

bool ostrelApp::EditPrintOptions()
{
    if (printDialog_ != nullptr) {
        printDialog_->activateWindow();
        printDialog_->raise();
        return false;
    }
    QKTPrinter *printer = GetPrinter();
    if (printer == nullptr)
        return false;

    TestDocument &document = *document_;
    const DisplayTable &display = document.Display();
    printsetup::PrintSettingsRecord record = printsetup::MakeRecord(
            display, document.PrintRange(), document.PrintHeaderPage(), document.PrintColumnData(),
            printsetup::IsPromptBeforePrint());
    printsetup::ReadSections(record);
    std::array<std::string, DisplayGroupCount> names;
    std::array<bool, DisplayGroupCount> hasChannels {};
    for (int g = 0; g < DisplayGroupCount; ++g) {
        names[g] = display.groups[g].name;
        hasChannels[g] = display.groups[g].hasChannels != 0;
    }

    PAGE_SEL_DIALOG dialog(dataWindow_, record, *printer, names, hasChannels,
                           std::string(SuiteHelpFile));
    printDialog_ = &dialog;
    const int result = printSetupRunner_ ? printSetupRunner_(dialog) : dialog.exec();
    printDialog_ = nullptr;

    if (result != PAGE_SEL_DIALOG::ApplyResult && result != PAGE_SEL_DIALOG::PrintResult)
        return false;

    document.SetPrintGroups(record.groupFlags);
    std::array<std::uint16_t, 5> range = printsetup::WriteRecord(record);
    document.SetPrintHeaderPage(record.headerPage != 0);
    document.SetPrintColumnData(record.columnData != 0);
    if (frame_ != nullptr)
        frame_->CheckMenuItem(cmd::CM_PROMPTBEFOREPRINT, record.promptBeforePrint != 0);
    // The printer program learns the chosen printer from here; until a choice is made the
    // stored one stays as it is.
    if (printer->Chosen())
        WriteViewerValue(ps::PrinterNameValue, printer->DeviceName());

    if (result != PAGE_SEL_DIALOG::PrintResult) {
        document.SetPrintRange(range);
        return false;
    }
    if (record.allPages != 0)
        range = {1, 1, document.PrintedPages(), 0xFFFF, 0xFFFF};
    document.SetPrintRange(range);
    return true;
}

void ostrelApp::PrintViaUtility()
{
    const std::string programs = regparam::Read(library_, regparam::Programs);
    const std::string programPath = programs + "\\" + std::string(PrinterProgram) + ".exe";
    const std::optional<fs::path> program = platform::resolveProgramPath(programPath);
    if (!program) {
        ShowPrintProblem("Halvex was unable to locate the following print utility:\n"
                                 + Quoted(programPath),
                         "Find the missing utility and move it back to the Halvex programs "
                         "folder.");
        return;
    }
    // Set by the math-error hook since the last view (see viewer_globals.h for what sets it).
    if (MathErrorFlag != 0) {
        ShowPrintProblem(
                "The test data you are trying to print contains values that are invalid for one "
                "or more mathematical functions invoked as a result of the configuration "
                "calculated channel formulas in effect when the test data was saved.\nThis can "
                "occur, for example, if you record and save test data when the engine or vehicle "
                "is not running.",
                "Condition cannot be corrected for this data file.\nInvestigate and modify the "
                "configuration, or change your testing procedure, so that future tests do not "
                "save invalid data.");
        return;
    }

    const TestDocument &document = *document_;
    const std::string path = document.FilePath();
    // The printers read the file on their own: one that is gone or damaged would print nothing
    // without a word.
    char configName[10] = {};
    const std::int32_t valid = path.empty()
            ? -1
            : library_.ValidateFile(0, QkdFileType, path.c_str(), configName, 0);
    if (valid < 0) {
        ShowPrintProblem("The following test data file is missing or is not a valid test data "
                         "file:\n"
                                 + Quoted(path),
                         "View the test again, or view a saved copy of it, and then print it.",
                         valid);
        return;
    }

    const std::string groupsText = ReadViewerValue(
            ps::PrintGroupsValue, ps::viewer::PrintGroupsDefault, printsetup::PrintGroupsReadSize);
    const std::array<bool, DisplayGroupCount> groups = printsetup::GroupsToPrint(
            printsetup::ParsePrintGroups(groupsText), document.Display());
    if (std::none_of(groups.begin(), groups.end(), [](bool on) { return on; })) {
        platform::messageBox("None of the channel groups chosen for printing has channels in "
                             "the current channel order, so nothing was printed.\nChoose the "
                             "groups to print in Print Setup.",
                             PrintProblem, platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }

    std::string temp = regparam::Read(library_, regparam::Temp);
    const fs::path tempFolder
            = temp.empty() ? fs::temp_directory_path() : platform::nativePath(temp);
    PrintJob::Request request {
            *program, path,
            std::span<const std::uint8_t, ChannelOrderBlockSize>(document.ChannelOrder()), groups,
            tempFolder / std::string(printjob::ParentFolderName)};
    PrintJob::Outcome outcome = PrintJob::Outcome::NoCopy;
    std::unique_ptr<PrintJob> job = PrintJob::Start(library_, request, outcome);
    if (outcome == PrintJob::Outcome::NoCopy) {
        ShowPrintProblem("A private copy of the test data file could not be made for printing "
                         "in the following folder:\n"
                                 + Quoted(request.folder.string()),
                         "Make room in the Halvex temporary folder, or make it writable, and "
                         "then print again.");
        return;
    }
    if (!job)
        return;
    PrintJob *watched = job.get();
    connect(watched, &PrintJob::finished, this, [this, watched] { PrintJobFinished(watched); });
    printJobs_.push_back(std::move(job));
}

void ostrelApp::PrintJobFinished(PrintJob *job)
{
    // Deleted once its own signal has returned.
    for (auto it = printJobs_.begin(); it != printJobs_.end(); ++it) {
        if (it->get() == job) {
            it->release()->deleteLater();
            printJobs_.erase(it);
            return;
        }
    }
}
