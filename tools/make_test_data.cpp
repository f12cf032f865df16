// qk_make_test_data: writes a generated engine power run as a configuration record and a raw
// recorded-data file, and optionally a QKD file built by the interface library.
#include "tools/testdata/make_command.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const qktestdata::ParsedArguments parsed = qktestdata::parseMakeArguments(args);
    if (parsed.help) {
        std::cout << qktestdata::makeUsage();
        return qktestdata::MadeFiles;
    }
    if (!parsed.arguments) {
        std::cerr << "qk_make_test_data: " << parsed.error << "\n\n" << qktestdata::makeUsage();
        return qktestdata::UsageError;
    }
    return qktestdata::runMakeTestData(*parsed.arguments, std::cout, std::cerr);
}
