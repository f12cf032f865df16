#include "viewer/core/average_texts.h"

#include "support/text.h"

namespace averagetexts {
namespace {

constexpr std::string_view FallbackBase = "AVERAGE";

// Cuts a name to what is left of the budget, so that one long name cannot fill the text.
std::string bounded(std::string_view text, std::size_t budget)
{
    if (text.size() <= budget)
        return std::string(text);
    if (budget < 3)
        return std::string(text.substr(0, budget));
    return std::string(text.substr(0, budget - 3)) + "...";
}

} // namespace

std::string AverageNameBase(std::string_view stored)
{
    std::string name(stored);
    for (std::size_t at; (at = name.find("..")) != std::string::npos;)
        name.erase(at, 2);
    name = RemoveChars(name, "\\/:0123456789");
    if (name.empty())
        return std::string(FallbackBase);
    return name;
}

std::string DeletionQuestion(std::string_view averagedName, bool databaseOn,
                             const std::vector<std::string> &deleted,
                             const std::vector<std::string> &kept)
{
    std::string text = "Would you like to DELETE the original data files used to create the "
                       "averaged data \"";
    // Room is kept for the list's own words whatever the averaged file is called.
    text += bounded(averagedName, 64);
    text += "\"?\n";
    if (databaseOn)
        text += DatabaseRecordsText;
    text += "\n\nThe files which will be deleted are:";

    std::string keptNote;
    if (!kept.empty()) {
        keptNote = "\n\nKept, being the averaged file itself:";
        for (const std::string &name : kept)
            keptNote += "\n  " + bounded(name, 40);
        keptNote = bounded(keptNote, MaxQuestionSize / 4);
    }
    // The longest ending: "...and 10 more" on its own line.
    constexpr std::size_t MoreRoom = 20;
    for (std::size_t i = 0; i < deleted.size(); ++i) {
        const std::string line = "\n  " + deleted[i];
        const bool last = i + 1 == deleted.size();
        const std::size_t reserve = keptNote.size() + (last ? 0 : MoreRoom);
        if (text.size() + line.size() + reserve > MaxQuestionSize) {
            text += "\n  ...and " + std::to_string(deleted.size() - i) + " more";
            break;
        }
        text += line;
    }
    if (deleted.empty())
        text += "\n  (none)";
    text += keptNote;
    if (text.size() > MaxQuestionSize)
        text.resize(MaxQuestionSize);
    return text;
}

} // namespace averagetexts
