/*
 * Wraps the C number parsers, turning their end pointer and errno into exceptions, and prints
 * doubles for reading back. Text after a number is ignored.
 */
#include "app/Convert.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace Dravo {

int StringToInt(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // Cleared first because strtol sets errno on overflow but does not reset it on success.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin)
        throw std::invalid_argument("invalid stoi argument");
    // Where long has 64 bits, 3000000000 parses without ERANGE and is caught by the INT_MAX test.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(value);
}

double StringToDouble(const std::string& text)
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

std::string DoubleToRoundTripString(double value)
{
    char buffer[64];
    // to_chars writes no terminating zero, so result.ptr marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace Dravo
