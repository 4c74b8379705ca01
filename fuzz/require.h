// A broken invariant ends the fuzz run with the condition and its place, so
// that the finding says what failed and not only where the program stopped.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void invariantBroken(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}

#define REQUIRE(condition) ((condition) ? (void)0 : invariantBroken(#condition, __FILE__, __LINE__))
