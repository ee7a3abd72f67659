// Asks for a password on its terminal, and asks again as a tool does after a
// refused answer. Reports what each read got.
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main() {
    for (int round = 1; round <= 2; ++round) {
        std::fputs("Password: ", stdout);
        std::fflush(stdout);
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) {
            std::printf("\nround %d: end of input\n", round);
            return 3;
        }
        line[std::strcspn(line, "\n")] = 0;
        std::printf("\nround %d: got \"%s\"\n", round, line);
    }
    return 0;
}
