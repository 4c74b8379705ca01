// Whole numbers as decimal text, for the launcher's messages and options.
#pragma once

#include <string>

namespace corvane {

// The number in decimal digits, led by a minus sign when it is negative.
std::wstring decimalText(long long number);

}  // namespace corvane
