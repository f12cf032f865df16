#include "viewer/core/viewer_settings.h"

#include "support/registry_values.h"

std::string ReadViewerValue(std::string_view name, std::string_view fallback, std::uint32_t size)
{
    std::string text(fallback);
    if (!GetSuiteRegString(OstrelSettingsKey, name, text, size, true))
        text = std::string(fallback);
    return text;
}

bool WriteViewerValue(std::string_view name, std::string_view text)
{
    return SetSuiteRegString(OstrelSettingsKey, name, text);
}
