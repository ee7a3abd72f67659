#pragma once

#include <sys/stat.h>

// Carries the metadata of one open item onto another open item, files and
// folders alike: owner where permitted, mode, extended attributes (access
// control lists included) and times to the nanosecond.
class MetadataCopy {
public:
    // `st` is the source as examined. What the destination's file system does
    // not support (extended attributes on a volume without them, a mode on
    // one that cannot change modes) is left out and the rest still copied;
    // returns false when something was left out. Any other failure throws
    // Error.
    [[nodiscard]] static bool copy(int sourceFd, const struct stat& st, int destinationFd);
    // The same with the destination as it is now (`now`), for a caller that
    // has examined it already.
    [[nodiscard]] static bool copy(int sourceFd, const struct stat& st, int destinationFd,
                                   const struct stat& now);
};
