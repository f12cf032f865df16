#include "viewer/core/file_type_registration.h"

#include "support/file_types.h"

#include <optional>

void RegisterDataFileTypes(std::string_view programPath)
{
    static constexpr struct
    {
        const char *extension;
        const char *verb;
        const char *description;
        const char *execute;
    } types[] = {
            {"QKD", "Open", "Korvath Halvex Test data", "[Open(%1)]"},
            {"QKD", "Overlay", "Korvath Halvex Test data", "[Overlay(%1)]"},
            {"QKP", "Open", "Korvath Halvex Post Mortem Data", "[Open(%1)]"},
    };
    for (const auto &type : types) {
        // The same text whether or not the viewer runs: a viewer that is started for the file
        // takes it through DDE once its server is up.
        RegisterFileType(type.extension, type.verb, programPath, type.description, std::nullopt, 0,
                         true, true, "OstrelDDEServer", "System", type.execute, type.execute);
    }
}
