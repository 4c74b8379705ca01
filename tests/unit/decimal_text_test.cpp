/*
 * Checks that decimalText writes signed numbers in plain decimal, out to both ends of long long,
 * where LLONG_MIN matters because negating it overflows: its magnitude is one more than LLONG_MAX.
 */
#include "launcher/decimal_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace corvane {
namespace {

TEST(DecimalText, WritesEveryWholeNumber) {
    const std::pair<long long, std::wstring> cases[] = {
        {0, L"0"},
        {7, L"7"},
        {96, L"96"},
        {128, L"128"},
        {-1, L"-1"},
        {-10, L"-10"},
        {2147483647, L"2147483647"},
        {-2147483648LL, L"-2147483648"},
        {LLONG_MAX, L"9223372036854775807"},
        {LLONG_MIN, L"-9223372036854775808"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(decimalText(number), text) << number;
}

}  // namespace
}  // namespace corvane
