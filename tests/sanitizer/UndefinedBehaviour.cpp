// Deliberate undefined behaviour in our own code. Built only with the address and
// undefined-behaviour sanitizers: the test passes when the report stops the process.
#include <climits>
#include <cstdio>

namespace {

// Volatile, so that the compiler cannot fold the overflow away.
volatile int g_largest = INT_MAX;

}  // namespace

int main() {
    const int overflowed = g_largest + 1;
    std::printf("continued after undefined behaviour (%d)\n", overflowed);
    return 0;
}
