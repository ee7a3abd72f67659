// Stands in for the file manager during one pack or unpack, so that a test
// can kill this process while the tool works.
//   archiver_host unpack ARCHIVE INTO
//   archiver_host pack FOLDER NAME ARCHIVE
#include "archives/Archiver.h"

#include <cstring>

int main(int argc, char** argv) {
    TaskContext context;
    try {
        if (argc == 4 && std::strcmp(argv[1], "unpack") == 0)
            Archiver::unpack(Location::local(argv[2]), Location::local(argv[3]), std::nullopt,
                             context);
        else if (argc == 5 && std::strcmp(argv[1], "pack") == 0)
            Archiver::pack({QByteArray(argv[3])}, Location::local(argv[2]),
                           Location::local(argv[4]), context);
        else
            return 2;
    } catch (const Error&) {
        return 1;
    }
    return 0;
}
