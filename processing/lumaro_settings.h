#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

// The Lumaro filter's ten settings in the suite's settings store, and the system types on which
// the filter is supported. Nothing is cached: every value is read from the store when it is asked
// for, so the setup dialog, the run and the menu always agree with what another program wrote.
namespace LUMARO_SETTINGS {

// The key of the settings, below the suite root.
inline constexpr std::string_view LumaroKey = "Applications\\Common\\Lumaro";

// Binary values, 16-bit numbers in little-endian order and one-byte flags (0 or 1). A value that
// is missing is created with its default at its first read; a value that cannot be read (another
// type or size) answers its default for that read and is left as it is, unreported: the run
// checks the values it uses.
class LumaroSettings
{
public:
    // The supported types: "Motrel", "Pedrel", "QM410", "QM480", compared exactly.
    LumaroSettings();

    // Getters in the order the values are listed in the store.
    bool GetLumaroEnabled() const;
    std::uint16_t GetSmoothingAmount() const;
    std::uint16_t GetRpmIncrement() const;
    std::uint16_t GetSpeedChannel() const;
    std::uint16_t GetCounterChannel() const;
    std::uint16_t GetPercentNoiseRejection() const;
    bool GetDefaultsEnabled() const;
    bool GetNoiseRejectionEnabled() const;
    bool GetBackupsEnabled() const;
    bool GetCoastdownEnabled() const;

    // Setters: each writes its value with its size; false when the store refused the write.
    bool SetLumaroEnabled(bool enabled) const;
    bool SetSmoothingAmount(std::uint16_t amount) const;
    bool SetRpmIncrement(std::uint16_t increment) const;
    bool SetSpeedChannel(std::uint16_t channel) const;
    bool SetCounterChannel(std::uint16_t channel) const;
    bool SetPercentNoiseRejection(std::uint16_t percent) const;
    bool SetDefaultsEnabled(bool enabled) const;
    bool SetNoiseRejectionEnabled(bool enabled) const;
    bool SetBackupsEnabled(bool enabled) const;
    bool SetCoastdownEnabled(bool enabled) const;

    // The defaults of the four numbers the setup dialog can reset; the smoothing amount and the
    // speed channel depend on the active system's type.
    std::uint16_t DefaultSmoothingAmount() const;
    std::uint16_t DefaultRpmIncrement() const;
    std::uint16_t DefaultSpeedChannel() const;
    std::uint16_t DefaultCounterChannel() const;

    // Whether the active system's type (the value "Type" of "Systems\<name>", the name being the
    // value "Active System" of "Systems") is supported. An empty or missing name or type is not;
    // nor is a name holding '\', which would address another key than the system's own.
    bool IsSupportedSystem() const;
    bool IsNotSupportedSystem() const { return !IsSupportedSystem(); }

    // A 4-byte value under the same key: stored as a 32-bit little-endian integer and answered
    // as that number in a float (the fraction of a float written is dropped). A missing value is
    // created from the default (its whole part); one that cannot be read answers the default.
    float GetFloat(std::string_view valueName, float defaultValue) const;
    bool SetFloat(std::string_view valueName, float value) const;

    const std::set<std::string> &SupportedTypes() const { return supportedTypes_; }

private:
    std::set<std::string> supportedTypes_;
};

} // namespace LUMARO_SETTINGS
