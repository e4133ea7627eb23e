// Number conversions with the game's own error texts ("invalid stoi argument", ...).
// Header-only, so that libraries without the window layer (navigation mesh, server) use them too.
#pragma once
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Dravo {

// Decimal integer: leading white space, optional sign, digits up to the first non-digit.
// Throws std::invalid_argument "invalid stoi argument" when no digit starts the text,
// std::out_of_range "stoi argument out of range" when the number does not fit 32 bits.
inline int StringToInt(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin)
        throw std::invalid_argument("invalid stoi argument");
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(value);
}

// Real number in decimal or exponent notation after leading white space.
// Throws std::invalid_argument "invalid stof argument" or std::out_of_range "stof argument out of range".
inline float StringToFloat(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (end == begin)
        throw std::invalid_argument("invalid stof argument");
    if (errno == ERANGE)
        throw std::out_of_range("stof argument out of range");
    return value;
}

// The same for double: "invalid stod argument", "stod argument out of range".
inline double StringToDouble(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin)
        throw std::invalid_argument("invalid stod argument");
    if (errno == ERANGE)
        throw std::out_of_range("stod argument out of range");
    return value;
}

// Shortest text that converts back to exactly the same double.
inline std::string DoubleToRoundTripString(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace Dravo
