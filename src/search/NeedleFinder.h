#pragma once

#include <QByteArray>

#include <cstddef>
#include <vector>

// Looks for one needle in bytes as they are read, with ASCII letters folded
// or not; any other byte (UTF-8 sequences, Latin-1 letters) matches only
// itself. The bytes are neither changed nor copied: sixteen positions at a
// time are filtered on the needle's first and last bytes (a letter matching
// either case by one OR), and only the positions that pass are compared in
// full, so a search without regard to case costs what one with regard to it
// does.
class NeedleFinder {
public:
    // `needle` as the caller has it; folded here when not caseSensitive.
    NeedleFinder(const QByteArray& needle, bool caseSensitive);

    bool foundIn(const char* bytes, std::size_t size) const;
    std::size_t size() const { return m_needle.size(); }

private:
    bool matchesAt(const unsigned char* at) const;

    // The needle, letters folded to lower case when folding.
    std::vector<unsigned char> m_needle;
    // Per needle byte, what an OR adds to a byte of the text before it is
    // compared: 0x20 for a letter when folding (so "A" becomes "a"), else 0.
    std::vector<unsigned char> m_fold;
};
