#include "launcher/decimal_text.h"

#include <algorithm>

namespace corvane {

// Written out rather than taken from the runtime's formatted printing, which
// would bring its whole printf machinery into the launcher for three numbers.
std::wstring decimalText(long long number) {
    // The magnitude as unsigned, so that the most negative number has one too.
    unsigned long long magnitude =
        number < 0 ? 0ull - static_cast<unsigned long long>(number) : number;
    std::wstring digits;
    do {
        digits.push_back(static_cast<wchar_t>(L'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) digits.push_back(L'-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

}  // namespace corvane
