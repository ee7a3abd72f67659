/*
 * Checks the arithmetic of OperationProgress and the text ProgressText makes of it, without real
 * waiting. Each progress test moves a SteppedClock by hand, reports bytes or items, and examines a
 * snapshot taken at that instant. The clock is moved before the count is reported, because a
 * sample gets the time at which it arrives. The rate comes from a sliding window of samples, and
 * the time left follows from that rate and the byte total.
 */
#include "tasks/ProgressText.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
// The function from clock() keeps a pointer to this object, so the clock is declared before the
// progress that uses it and outlives it.
struct SteppedClock {
    double now = 5000; // T
    OperationProgress::Clock clock() {
        return [this] { return now; };
    }
};
} // namespace

TEST(OperationProgress, TimingFollowsTheHandSteppedClock) {
    SteppedClock t;
    OperationProgress progress(t.clock());
    progress.setTotals(100'000'000, std::nullopt);
    // Nothing is shown at the start, nor one second in.
    EXPECT_EQ(ProgressText::timing(progress.snapshot()), QString());

    t.now = 5001;
    progress.setBytesDone(0);
    EXPECT_EQ(ProgressText::timing(progress.snapshot()), QString());

    t.now = 5002.5;
    progress.setBytesDone(25'000'000);
    // At 2.5 s the elapsed time appears, cut to whole seconds, but no rate yet.
    EXPECT_EQ(ProgressText::timing(progress.snapshot()), QStringLiteral("0:02"));

    t.now = 5003.5;
    progress.setBytesDone(35'000'000);
    auto snap = progress.snapshot();
    ASSERT_TRUE(snap.rate);
    // The window runs from 0 bytes at 5001 to 35 MB at 5003.5: 35 MB / 2.5 s = 14 MB/s. The 65 MB
    // left then take about 4.64 s, shown as 0:05.
    EXPECT_DOUBLE_EQ(*snap.rate, 14'000'000);
    ASSERT_TRUE(snap.eta());
    EXPECT_NEAR(*snap.eta(), 65.0 / 14.0, 1e-9);
    EXPECT_DOUBLE_EQ(*snap.fraction(), 0.35);
    EXPECT_EQ(ProgressText::timing(snap),
              QStringLiteral("0:03 \u00B7 14 MB/s \u00B7 about 0:05 left"));
    EXPECT_EQ(ProgressText::line(snap),
              QStringLiteral("35 MB of 100 MB \u00B7 0:03 \u00B7 14 MB/s \u00B7 about 0:05 left"));

    t.now = 5013.5;
    progress.setBytesDone(95'000'000);
    t.now = 5014.5;
    progress.setBytesDone(96'000'000);
    snap = progress.snapshot();
    ASSERT_TRUE(snap.rate);
    // At 5014.5 samples from before 5009.5 have left the window. What remains is 95 MB and 96 MB,
    // one second apart.
    EXPECT_DOUBLE_EQ(*snap.rate, 1'000'000);
}

// The samples lie at 4 s and 4.5 s, only half a second apart, so there is no rate and hence no
// time left; the elapsed time is shown all the same.
TEST(OperationProgress, RateNeedsAtLeastOneSecondOfSamples) {
    SteppedClock t;
    OperationProgress progress(t.clock());
    t.now += 4;
    progress.setBytesDone(10);
    t.now += 0.5;
    progress.setBytesDone(20);
    const auto snap = progress.snapshot();
    EXPECT_FALSE(snap.rate);
    EXPECT_FALSE(snap.eta());
    EXPECT_EQ(ProgressText::timing(snap), QStringLiteral("0:04"));
}

TEST(OperationProgress, RateWindowKeepsFiveSecondsOfSamplesAndNeverFewerThanTwo) {
    // (seconds after the start, bytes done) in order, and the rate expected
    // right after the last sample.
    struct Row {
        const char* name;
        std::vector<std::pair<double, qint64>> samples;
        double rate;
    };
    // The rate is the newest sample minus the oldest kept one, over the time between them. In the
    // second row the sample at 0 is 5.5 s old and drops out, leaving (6 - 3) MB over 4.5 s. In the
    // last, the sample at 1 is 19 s old but stays, since a rate needs two.
    const Row rows[] = {
        {"a sample exactly five seconds old is still in the window",
         {{0, 0}, {1, 3'000'000}, {5, 5'000'000}},
         1'000'000},
        {"one older than five seconds has left it",
         {{0, 0}, {1, 3'000'000}, {5, 5'000'000}, {5.5, 6'000'000}},
         3'000'000 / 4.5},
        {"two samples stay however far apart", {{0, 0}, {10, 10'000'000}}, 1'000'000},
        {"after a long pause the two newest stay",
         {{0, 0}, {1, 1'000'000}, {20, 2'000'000}},
         1'000'000 / 19.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SteppedClock t;
        OperationProgress progress(t.clock());
        const double start = t.now;
        for (const auto& [seconds, bytes] : row.samples) {
            t.now = start + seconds;
            progress.setBytesDone(bytes);
        }
        const std::optional<double> rate = progress.snapshot().rate;
        ASSERT_TRUE(rate.has_value());
        EXPECT_NEAR(*rate, row.rate, 1e-6);
    }
}

TEST(OperationProgress, ItemsOnlyProgress) {
    SteppedClock t;
    OperationProgress progress(t.clock());
    progress.setTotals(std::nullopt, 10);
    progress.setItemsDone(4);
    const auto snap = progress.snapshot();
    EXPECT_EQ(ProgressText::amount(snap), QStringLiteral("4 of 10 items"));
    // No byte total, so no time left; the fraction comes from the items instead, 4 / 10.
    EXPECT_FALSE(snap.eta());
    EXPECT_DOUBLE_EQ(*snap.fraction(), 0.4);
    // An absent total leaves the present one alone.
    progress.setTotals(std::nullopt, std::nullopt);
    EXPECT_EQ(progress.snapshot().itemsTotal, 10);
}

// 150 bytes done of 100 can happen when a total was too low. The fraction stops at 1, nothing
// remains to estimate, and the rate of 150 / 4 = 37.5 is shown as 37.
TEST(OperationProgress, FractionIsCappedAndEtaNeedsRemainingBytes) {
    SteppedClock t;
    OperationProgress progress(t.clock());
    progress.setTotals(100, std::nullopt);
    progress.setBytesDone(0);
    t.now += 4;
    progress.setBytesDone(150);
    const auto snap = progress.snapshot();
    EXPECT_DOUBLE_EQ(*snap.fraction(), 1.0);
    EXPECT_FALSE(snap.eta());
    EXPECT_EQ(ProgressText::timing(snap), QStringLiteral("0:04 \u00B7 37 bytes/s"));
}

TEST(OperationProgress, EmptyLineWithoutCountsEarlyOn) {
    SteppedClock t;
    OperationProgress progress(t.clock());
    t.now += 1.5;
    EXPECT_EQ(ProgressText::line(progress.snapshot()), QString());
}

// Fractions are cut off, not rounded, negative values count as zero, and hours appear from 3600 s
// on without wrapping into days: 360,000 s is 100 hours.
TEST(ProgressTextDuration, Formats) {
    const std::pair<double, const char*> cases[] = {
        {3723, "1:02:03"},         {65, "1:05"},      {0, "0:00"},
        {59.99, "0:59"},           {3600, "1:00:00"}, {-4, "0:00"},
        {36000 * 10, "100:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ProgressText::duration(seconds), QString::fromUtf8(text)) << seconds;
}

// A minute spent on a conflict question is not copying time: neither the
// rate nor the elapsed time (nor so the time left) counts it.
TEST(OperationProgress, APauseCountsInNeitherTheRateNorTheElapsedTime) {
    SteppedClock t;
    OperationProgress progress(t.clock());
    const double start = t.now;
    progress.setTotals(4'000'000, std::nullopt);
    progress.setBytesDone(0);
    t.now = start + 1;
    progress.setBytesDone(1'000'000);
    {
        const OperationProgress::Pause question(progress);
        // Pauses may overlap; the clock has to stand still while either one is alive, and the
        // shared minute must be taken off once, not twice.
        const OperationProgress::Pause nested(progress);
        t.now = start + 61;
        EXPECT_DOUBLE_EQ(progress.snapshot().elapsed, 1);
    }
    t.now = start + 62;
    progress.setBytesDone(2'000'000);
    const OperationProgress::Snapshot snapshot = progress.snapshot();
    // 62 s on the clock less the 60 s paused. The rate is then 2 MB / 2 s, and the 2 MB left take
    // 2 s.
    EXPECT_DOUBLE_EQ(snapshot.elapsed, 2);
    ASSERT_TRUE(snapshot.rate.has_value());
    EXPECT_DOUBLE_EQ(*snapshot.rate, 1'000'000);
    ASSERT_TRUE(snapshot.eta().has_value());
    EXPECT_DOUBLE_EQ(*snapshot.eta(), 2);
}
