/*
 * Checks what an Error carries, from its code to its text, and that Cancelled is a type apart from
 * it.
 */
#include "base/Error.h"

#include <gtest/gtest.h>

TEST(Error, CarriesDomainCodeAndDescription) {
    const Error own = Error::wexlo(Error::unsafeName, QStringLiteral("bad name"));
    EXPECT_TRUE(own.isWexlo(4));
    EXPECT_STREQ(own.what(), "bad name");

    const Error platform = Error::posix(ENOSPC, QStringLiteral("big.iso"));
    EXPECT_TRUE(platform.isPosix(ENOSPC));
    EXPECT_EQ(platform.description(), QStringLiteral("big.iso: No space left on device"));
}

TEST(Error, CancellationIsNotAnError) {
    // Code that catches Error to show it must never catch a cancellation.
    bool caughtAsError = false;
    // The outer handler takes the exception that passes the inner one, so the test ends at its own
    // check.
    try {
        try {
            throw Cancelled();
        } catch (const Error&) {
            caughtAsError = true;
        }
    } catch (const Cancelled&) {
    }
    EXPECT_FALSE(caughtAsError);
}
