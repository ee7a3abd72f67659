/*
 * Runs programs through TaskContext::runPrompted, which gives them a terminal, answers one prompt
 * and returns the exit status with the combined output. Unlike run(), a non-zero status is a
 * result here and not an exception; only a failed launch throws.
 */
#include "base/Error.h"
#include "tasks/TaskContext.h"

#include <gtest/gtest.h>

TEST(TaskContextRunPrompted, AnswersOnceAndTheSecondPromptReadsEndOfInput) {
    TaskContext context;
    const auto result = context.runPrompted(HELPER_prompt_twice, {}, QStringLiteral("Password:"),
                                            QStringLiteral("s3cret"));
    EXPECT_EQ(result.status, 3);
    EXPECT_TRUE(result.output.contains(QStringLiteral("round 1: got \"s3cret\"")))
        << qPrintable(result.output);
    EXPECT_TRUE(result.output.contains(QStringLiteral("round 2: end of input")))
        << qPrintable(result.output);
    // The single match is the program's own "got" line; a second would be the terminal's echo.
    EXPECT_EQ(result.output.count(QStringLiteral("s3cret")), 1) << "the answer must not be echoed";
    // Terminals normally turn "\n" into "\r\n"; the result must not show that.
    EXPECT_FALSE(result.output.contains(QLatin1Char('\r')));
}

// The prompt never appears, so the run has to end without having answered.
TEST(TaskContextRunPrompted, CombinesBothStreamsAndReturnsNonZeroStatus) {
    TaskContext context;
    const auto result = context.runPrompted(
        "/bin/sh", {"-c", "echo out; echo err >&2; test -t 0 && echo tty; exit 9"},
        QStringLiteral("never printed"), QStringLiteral("x"));
    EXPECT_EQ(result.status, 9);
    EXPECT_EQ(result.output, QStringLiteral("out\nerr\ntty\n"));
}

TEST(TaskContextRunPrompted, LaunchFailureIsThePlatformError) {
    TaskContext context;
    try {
        context.runPrompted("/nonexistent/tool", {}, QStringLiteral(":"), {});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.domain(), QStringLiteral("POSIX"));
        EXPECT_EQ(e.code(), ENOENT);
    }
}
