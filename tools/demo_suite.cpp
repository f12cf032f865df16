// qk_demo_suite ROOT: makes ROOT a suite of its own for the demo. It creates the folders a suite
// keeps (Config, Data, System, Programs, Temp, Prints) and writes the settings that name them into
// the settings store of the current session (QK_REGISTRY), with one installed system, "Demo",
// as the active system. The test data itself is written with qk_make_test_data.

#include "support/registry_values.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

struct Setting
{
    const char *key;
    const char *name;
    std::string value;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qk_demo_suite ROOT\n");
        return 1;
    }
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::absolute(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "qk_demo_suite: %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    for (const char *folder : {"Config", "Data", "System", "Programs", "Temp", "Prints"}) {
        std::filesystem::create_directories(root / folder, ec);
        if (ec) {
            std::fprintf(stderr, "qk_demo_suite: cannot make %s: %s\n",
                         (root / folder).c_str(), ec.message().c_str());
            return 2;
        }
    }
    const Setting settings[] = {
            {"Systems", "Active System", "Demo"},
            {"Systems\\Demo", "Type", "Motrel"},
            {"Systems\\Demo", "System Name", "Demo engine cell"},
            {"Systems\\Demo", "Config", (root / "Config").string()},
            {"Systems\\Demo", "Data", (root / "Data").string()},
            {"Systems\\Demo", "Archeon", "off"},
            {"Paths\\Active", "Programs", (root / "Programs").string()},
            {"Paths\\Active", "Temp", (root / "Temp").string()},
            {"Paths\\Active", "System", (root / "System").string()},
            {"Common", "CompanyName", "Demo Test Cell"},
            {"Common", "Header 1", "Demo Engine Test Cell"},
            {"Common", "Header 2", "Full-load power curve"},
            {"Common", "Header 3", "Engine: demo 2.0 l, four cylinders"},
            // The viewer's Print prints the first and the third channel group.
            {"Applications\\Ostrel", "Print Groups", "1,0,1,0,0,0,0,0,0,0"},
    };
    for (const Setting &setting : settings) {
        if (!SetSuiteRegString(setting.key, setting.name, setting.value)) {
            std::fprintf(stderr, "qk_demo_suite: cannot write %s\\%s\n", setting.key,
                         setting.name);
            return 3;
        }
    }
    // The comments every new test starts with: the shared comments.txt of the System folder,
    // one 240-byte piece a line.
    std::ofstream comments(root / "System" / "comments.txt", std::ios::binary | std::ios::trunc);
    std::string piece = "Full-load power run, 1500 to 6000 rpm, demo engine cell.";
    piece.resize(240, '\0');
    comments.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (!comments) {
        std::fprintf(stderr, "qk_demo_suite: cannot write comments.txt\n");
        return 2;
    }
    std::printf("%s\n", root.c_str());
    return 0;
}
