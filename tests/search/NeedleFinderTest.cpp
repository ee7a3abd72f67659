#include "search/NeedleFinder.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The definition the search has always had: ASCII letters folded to lower
// case on both sides, every other byte compared as it is.
bool reference(std::string text, std::string needle, bool caseSensitive) {
    if (!caseSensitive)
        for (std::string* s : {&text, &needle})
            for (char& c : *s)
                if (c >= 'A' && c <= 'Z')
                    c = char(c + 32);
    return text.find(needle) != std::string::npos;
}
} // namespace

TEST(NeedleFinder, FoldsAsciiLettersOnlyInUtf8AndLatin1Text) {
    struct Row {
        std::string text;
        std::string needle;
        bool caseSensitive;
        bool found;
    };
    const Row rows[] = {
        {"Hello World", "world", false, true},
        {"Hello World", "world", true, false},
        {"Hello World", "WORLD", false, true},
        {"caf\xc3\xa9 CR\xc3\x88ME", "cr\xc3\x88me", false, true},  // UTF-8 bytes as they are
        {"caf\xc3\xa9 CR\xc3\x88ME", "cr\xc3\xa8me", false, false}, // È is not è
        {"na\xefve \xc9t\xe9", "\xe9t\xe9", false, false},          // Latin-1 É is not é
        {"na\xefve \xc9t\xe9", "\xc9T\xe9", false, true},
        {"a@b", "a`b", false, false}, // @ and ` differ by 0x20
        {"a[b{", "A{", false, false}, // so do [ and {
        {"x^y~", "X~", false, false},
        {"end", "end!", false, false},
        {"", "a", false, false},
        {"abc", "", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text + " / " + row.needle);
        EXPECT_EQ(reference(row.text, row.needle, row.caseSensitive), row.found);
        const NeedleFinder finder(QByteArray::fromStdString(row.needle), row.caseSensitive);
        EXPECT_EQ(finder.foundIn(row.text.data(), row.text.size()), row.found);
    }
}

TEST(NeedleFinder, FindsTheNeedleAtEveryPositionOfTextsOfEveryLength) {
    // Lengths across several 16-byte blocks, the needle at every start, in
    // mixed case, among bytes of both halves of the byte range and
    // near-misses of its first and last bytes.
    const std::string needles[] = {"n", "Ne", "nEEdLe", "\xe9x", "a\xc3\xa9Z", "q-1_q"};
    for (const std::string& needle : needles)
        for (const bool caseSensitive : {false, true})
            for (std::size_t length = 0; length < 70; ++length)
                for (std::size_t at = 0; at <= length; ++at) {
                    std::string text(length, 'n');
                    for (std::size_t i = 0; i < length; ++i)
                        text[i] = "nNeE\xe9\xc3_-qZa"[(i * 7 + at) % 11];
                    std::string placed = needle;
                    for (std::size_t i = 0; i < placed.size(); i += 2)
                        if (placed[i] >= 'a' && placed[i] <= 'z')
                            placed[i] = char(placed[i] - 32);
                    if (at + placed.size() <= length)
                        text.replace(at, placed.size(), placed);
                    const NeedleFinder finder(QByteArray::fromStdString(needle), caseSensitive);
                    ASSERT_EQ(finder.foundIn(text.data(), text.size()),
                              reference(text, needle, caseSensitive))
                        << "needle " << needle << " at " << at << " of " << length
                        << (caseSensitive ? " case-sensitive" : "");
                }
}
