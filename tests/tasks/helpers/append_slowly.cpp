// Writes its process id to the first file named, then appends a byte to the
// second every 10 ms until it is terminated: a program whose progress shows.
#include <cstdio>
#include <ctime>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    FILE* pid = std::fopen(argv[1], "w");
    if (!pid)
        return 1;
    std::fprintf(pid, "%d\n", int(getpid()));
    std::fclose(pid);
    FILE* out = std::fopen(argv[2], "a");
    if (!out)
        return 1;
    for (;;) {
        std::fputc('x', out);
        std::fflush(out);
        const timespec tenMs{0, 10'000'000};
        nanosleep(&tenMs, nullptr);
    }
}
