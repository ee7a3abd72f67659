// Creates the file named by its argument once running, then waits until it is
// terminated, and exits 0 on SIGTERM as well-behaved tools do.
#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    std::signal(SIGTERM, [](int) { _exit(0); });
    if (argc > 1)
        std::fclose(std::fopen(argv[1], "w"));
    for (;;)
        pause();
}
