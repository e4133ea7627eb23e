// Number conversions with the client's own error texts ("invalid stoi argument", ...).
#pragma once
#include <string>

namespace Dravo {

// Decimal integer: leading white space, optional sign, digits up to the first non-digit.
// Throws std::invalid_argument "invalid stoi argument" when no digit starts the text,
// std::out_of_range "stoi argument out of range" when the number does not fit 32 bits.
int StringToInt(const std::string& text);

// Real number in decimal or exponent notation after leading white space.
// Throws std::invalid_argument "invalid stod argument" or std::out_of_range "stod argument out of range".
double StringToDouble(const std::string& text);

// Shortest text that converts back to exactly the same double.
std::string DoubleToRoundTripString(double value);

} // namespace Dravo
