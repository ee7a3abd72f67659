// A second running instance for the tests: makes an instance folder in the
// per-user folder named by its argument, prints the folder's path and holds
// it until its standard input closes or it is killed.
#include "base/Error.h"
#include "files/InstanceFolder.h"

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    try {
        const InstanceFolder folder(argv[1]);
        std::printf("%s\n", folder.path().constData());
        std::fflush(stdout);
        char byte;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
