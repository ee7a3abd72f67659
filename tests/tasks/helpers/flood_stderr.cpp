// Writes well over a pipe's capacity to standard error, then three last lines,
// and fails: a runner that does not drain while the program runs deadlocks.
#include <cstdio>

int main() {
    for (int i = 0; i < 20000; ++i)
        std::fprintf(stderr, "noise line %05d ..................................................\n",
                     i);
    std::fputs("\n\nlast-1\nlast-2\n\nlast-3\n\n", stderr);
    std::fputs("some output\n", stdout);
    return 2;
}
