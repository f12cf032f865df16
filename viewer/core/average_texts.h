#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The texts of the averaging command that are built from file and registry names: the
// proposed name of the next averaged file and the question before the source files are
// deleted. Both are bounded, whatever the names hold.
namespace averagetexts {

// The question's text is held to the message buffer the command has always used.
inline constexpr std::size_t MaxQuestionSize = 511;

inline constexpr std::string_view DatabaseRecordsText
        = "The associated Halvex database records will also be deleted.";

// A registry name made into the base of a file name: path separators, "..", and digits
// removed (the digits are the numbering's); "AVERAGE" when nothing is left.
std::string AverageNameBase(std::string_view stored);

// "Would you like to DELETE the original data files used to create the averaged data "%s"?"
// with the database line when it is in use, then the files that will be deleted, each on a
// line of its own after two blanks. Names that no longer fit end the list with
// "...and %d more"; the files left out because they are the averaged file itself are named
// after the list. The whole text keeps within MaxQuestionSize characters.
std::string DeletionQuestion(std::string_view averagedName, bool databaseOn,
                             const std::vector<std::string> &deleted,
                             const std::vector<std::string> &kept);

} // namespace averagetexts
