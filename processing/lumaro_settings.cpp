/*
 * Reads and writes the filter's settings as little-endian bytes under one key. The public getters
 * and setters are thin calls to the helpers at the top, which handle byte order, size and
 * fallback; GetFloat does its own reading because its number is signed. The defaults for smoothing
 * and speed channel depend on IsSupportedSystem, which looks up the active system in the same
 * store. A getter and its setter are tied only by the value's name and size, so change both
 * together.
 */
#include "processing/lumaro_settings.h"

#include "support/registry_values.h"

#include <cmath>
#include <limits>

namespace LUMARO_SETTINGS {

namespace {

constexpr std::uint16_t SupportedSmoothingAmount = 10;
constexpr std::uint16_t OtherSmoothingAmount = 40;
constexpr std::uint16_t SupportedSpeedChannel = 11;
constexpr std::uint16_t OtherSpeedChannel = 10;
constexpr std::uint16_t RpmIncrementDefault = 100;
constexpr std::uint16_t CounterChannelDefault = 93;
constexpr std::uint16_t PercentNoiseRejectionDefault = 70;

// The longest system name or type read, terminator included.
constexpr std::uint32_t SystemTextSize = 260;

// The lowest byte goes first: 300 (0x012C) in 2 bytes gives 2C 01. Bits beyond size are dropped,
// and size must not exceed 4, as shifting a 32-bit value by 32 or more is undefined.
std::string littleEndian(std::uint32_t value, std::uint32_t size)
{
    std::string bytes(size, '\0');
    for (std::uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The value's bytes as a number, or the default when it is not exactly size bytes of binary.
std::uint32_t readNumber(std::string_view name, std::uint32_t size, std::uint32_t defaultValue)
{
    // The default goes in already encoded, so a missing value can be created from these bytes.
    std::string data = littleEndian(defaultValue, size);
    if (!GetSuiteRegBinary(LumaroKey, name, data, size, true) || data.size() != size)
        return defaultValue;
    std::uint32_t value = 0;
    // The unsigned step matters where char is signed: the byte C8 must add 200, not a
    // sign-extended FFFFFFC8 that fills the upper bytes.
    for (std::uint32_t i = 0; i < size; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(data[i])) << (8 * i);
    return value;
}

// The size must match the one the getter asks for; readNumber rejects any other length and answers
// the default instead.
bool writeNumber(std::string_view name, std::uint32_t size, std::uint32_t value)
{
    return SetSuiteRegBinary(LumaroKey, name, littleEndian(value, size));
}

std::uint16_t readWord(std::string_view name, std::uint16_t defaultValue)
{
    return static_cast<std::uint16_t>(readNumber(name, 2, defaultValue));
}

// Any byte other than 0 counts as on, as the flag's writers only store 0 or 1.
bool readFlag(std::string_view name, bool defaultValue)
{
    return readNumber(name, 1, defaultValue ? 1 : 0) != 0;
}

} // namespace

LumaroSettings::LumaroSettings()
    : supportedTypes_ {"Motrel", "Pedrel", "QM410", "QM480"}
{ }

bool LumaroSettings::GetLumaroEnabled() const
{
    return readFlag("lumaroEnabled", false);
}

std::uint16_t LumaroSettings::GetSmoothingAmount() const
{
    // The default is worked out before the read, so the active system is looked up even when an
    // amount is stored. Once a missing value has been created, a later change of system no longer
    // alters it.
    return readWord("smoothingAmount", DefaultSmoothingAmount());
}

std::uint16_t LumaroSettings::GetRpmIncrement() const
{
    return readWord("rpmIncrement", DefaultRpmIncrement());
}

std::uint16_t LumaroSettings::GetSpeedChannel() const
{
    return readWord("speedChannel", DefaultSpeedChannel());
}

std::uint16_t LumaroSettings::GetCounterChannel() const
{
    return readWord("counterChannel", DefaultCounterChannel());
}

std::uint16_t LumaroSettings::GetPercentNoiseRejection() const
{
    // Answers the stored percent whether or not rejection is switched on; a caller has to combine
    // it with GetNoiseRejectionEnabled, as the Lumaro constructor does.
    return readWord("percentNoiseRejection", PercentNoiseRejectionDefault);
}

bool LumaroSettings::GetDefaultsEnabled() const
{
    return readFlag("defaultsEnabled", true);
}

bool LumaroSettings::GetNoiseRejectionEnabled() const
{
    return readFlag("noiseRejectionEnabled", false);
}

bool LumaroSettings::GetBackupsEnabled() const
{
    return readFlag("backupsEnabled", true);
}

bool LumaroSettings::GetCoastdownEnabled() const
{
    return readFlag("coastdownEnabled", false);
}

bool LumaroSettings::SetLumaroEnabled(bool enabled) const
{
    return writeNumber("lumaroEnabled", 1, enabled ? 1 : 0);
}

bool LumaroSettings::SetSmoothingAmount(std::uint16_t amount) const
{
    return writeNumber("smoothingAmount", 2, amount);
}

bool LumaroSettings::SetRpmIncrement(std::uint16_t increment) const
{
    return writeNumber("rpmIncrement", 2, increment);
}

bool LumaroSettings::SetSpeedChannel(std::uint16_t channel) const
{
    return writeNumber("speedChannel", 2, channel);
}

bool LumaroSettings::SetCounterChannel(std::uint16_t channel) const
{
    return writeNumber("counterChannel", 2, channel);
}

bool LumaroSettings::SetPercentNoiseRejection(std::uint16_t percent) const
{
    return writeNumber("percentNoiseRejection", 2, percent);
}

bool LumaroSettings::SetDefaultsEnabled(bool enabled) const
{
    return writeNumber("defaultsEnabled", 1, enabled ? 1 : 0);
}

bool LumaroSettings::SetNoiseRejectionEnabled(bool enabled) const
{
    return writeNumber("noiseRejectionEnabled", 1, enabled ? 1 : 0);
}

bool LumaroSettings::SetBackupsEnabled(bool enabled) const
{
    return writeNumber("backupsEnabled", 1, enabled ? 1 : 0);
}

bool LumaroSettings::SetCoastdownEnabled(bool enabled) const
{
    return writeNumber("coastdownEnabled", 1, enabled ? 1 : 0);
}

std::uint16_t LumaroSettings::DefaultSmoothingAmount() const
{
    // Gives 10 on a supported system and 40 on others, including when the system cannot be
    // determined.
    return IsSupportedSystem() ? SupportedSmoothingAmount : OtherSmoothingAmount;
}

std::uint16_t LumaroSettings::DefaultRpmIncrement() const
{
    return RpmIncrementDefault;
}

std::uint16_t LumaroSettings::DefaultSpeedChannel() const
{
    return IsSupportedSystem() ? SupportedSpeedChannel : OtherSpeedChannel;
}

std::uint16_t LumaroSettings::DefaultCounterChannel() const
{
    return CounterChannelDefault;
}

bool LumaroSettings::IsSupportedSystem() const
{
    std::string name;
    // An empty name is refused because the path built below would then name no system under
    // "Systems".
    if (!GetSuiteRegString("Systems", "Active System", name, SystemTextSize, false) || name.empty()
        || name.find('\\') != std::string::npos) {
        return false;
    }
    std::string type;
    if (!GetSuiteRegString("Systems\\" + name, "Type", type, SystemTextSize, false))
        return false;
    // With the active system "Bench", the type is read from "Systems\Bench"; "QM410" matches
    // there, "qm410" does not.
    return supportedTypes_.contains(type);
}

float LumaroSettings::GetFloat(std::string_view valueName, float defaultValue) const
{
    // The default is stored as the number it is, within what 32 bits hold.
    std::int32_t whole = 0;
    // An infinite or NaN default is offered to the store as 0, and 2.7 as 2, while the fallback
    // return below still answers the default unchanged.
    if (std::isfinite(defaultValue)) {
        // The upper limit is 2147483520, the largest float below 2^31. The 32-bit maximum itself
        // would round up to 2147483648 as a float, and converting that to a 32-bit integer is
        // undefined.
        const float limited = std::fmax(
                std::fmin(defaultValue, float(std::numeric_limits<std::int32_t>::max() - 127)),
                float(std::numeric_limits<std::int32_t>::min()));
        whole = static_cast<std::int32_t>(limited);
    }
    std::string data = littleEndian(static_cast<std::uint32_t>(whole), 4);
    if (!GetSuiteRegBinary(LumaroKey, valueName, data, 4, true) || data.size() != 4)
        return defaultValue;
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= std::uint32_t(static_cast<unsigned char>(data[i])) << (8 * i);
    // The step through the signed type keeps negative numbers: FF FF FF FF answers -1, not
    // 4294967295.
    return static_cast<float>(static_cast<std::int32_t>(bits));
}

bool LumaroSettings::SetFloat(std::string_view valueName, float value) const
{
    // Checked before the conversion, which is undefined out of range. Both limits are exact as
    // floats, so -2147483648 is accepted and 2147483648 refused.
    if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f)
        return false;
    // The conversion cuts toward zero, so -1.5 is stored as -1.
    return writeNumber(valueName, 4, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

} // namespace LUMARO_SETTINGS
