/*
 * Checks the text for byte counts in steps of 1000, with a finer fraction for larger units.
 */
#include "base/ByteCountFormatter.h"

#include <gtest/gtest.h>

TEST(ByteCountFormatter, DecimalUnitsInFileSizeStyle) {
    // Rounding can move a value up a unit: 999,499 stays at 999 KB, but 999,999 would be 1000 KB
    // and becomes 1 MB.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {2000, "2 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"},
        {1'500'000, "1.5 MB"},
        {2'000'000, "2 MB"},
        {14'000'000, "14 MB"},
        {1'234'567'890, "1.23 GB"},
        {1'000'000'000'000, "1 TB"},
        {-2000, "-2 KB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ByteCountFormatter::format(bytes), QString::fromUtf8(text)) << bytes;
}
