/*
 * Runs real shell commands through TaskContext to check captured output, error reports,
 * cancellation and answered prompts. The last check starts no program: it feeds OperationProgress
 * from a clock set by hand and compares the computed rate and the finished text.
 */
#include "base/Error.h"
#include "selftest/SelfTest.h"
#include "tasks/ProgressText.h"
#include "tasks/TaskContext.h"

#include <QFile>

void addTaskChecks(SelfTest& test) {
    test.add(QStringLiteral("tasks: a program's output is captured"), [](const QByteArray& dir) {
        TaskContext context;
        // pwd shows that the last argument is the working folder, and the second command that the
        // program sees LC_ALL as "C". printf adds no line break, so the expected text ends right
        // after the C.
        const QString out = context.run("/bin/sh", {"-c", "pwd; printf '%s' \"$LC_ALL\""}, {}, dir);
        selfCheck(out == QString::fromUtf8(dir) + QStringLiteral("\nC"),
                  QStringLiteral("unexpected output: ") + out);
    });
    test.add(QStringLiteral("tasks: a failing program reports its last error lines"),
             [](const QByteArray&) {
                 TaskContext context;
                 try {
                     context.run("/bin/sh", {"-c", "echo one >&2; echo two >&2; exit 3"});
                 } catch (const Error& e) {
                     // The exit status becomes the error's code, and the description holds the
                     // lines from standard error without the final line break.
                     selfCheck(e.code() == 3 && e.description() == QStringLiteral("one\ntwo"),
                               QStringLiteral("wrong error: ") + e.description());
                     return;
                 }
                 selfCheck(false, QStringLiteral("no error raised"));
             });
    test.add(QStringLiteral("tasks: a cancelled context starts nothing"),
             [](const QByteArray& dir) {
                 TaskContext context;
                 context.cancel();
                 const QByteArray marker = dir + "/started";
                 try {
                     context.run("/bin/touch", {marker});
                 } catch (const Cancelled&) {
                     // The absent marker shows that touch never ran, not merely that run() threw.
                     selfCheck(!QFile::exists(QFile::decodeName(marker)),
                               QStringLiteral("program ran anyway"));
                     return;
                 }
                 selfCheck(false, QStringLiteral("no cancellation raised"));
             });
    test.add(QStringLiteral("tasks: a terminal prompt is answered"), [](const QByteArray&) {
        TaskContext context;
        // The shell waits in `read` until the answer is typed. Unlike run(), runPrompted hands
        // back a non-zero exit status in its result instead of throwing.
        const auto result = context.runPrompted(
            "/bin/sh", {"-c", "printf 'Password: '; read answer; echo \"got $answer\"; exit 4"},
            QStringLiteral("Password:"), QStringLiteral("secret"));
        // A terminal normally ends lines with CR LF, so the carriage returns must be gone from the
        // transcript.
        selfCheck(result.status == 4 && result.output.contains(QStringLiteral("got secret")) &&
                      !result.output.contains(QLatin1Char('\r')),
                  QStringLiteral("transcript: ") + result.output);
    });
    test.add(QStringLiteral("progress: rate, time left and texts"), [](const QByteArray&) {
        double now = 100;
        // The clock reads `now` by reference, so each assignment below moves time for `progress`.
        OperationProgress progress([&now] { return now; });
        progress.setTotals(100'000'000, std::nullopt);
        now = 101;
        progress.setBytesDone(0);
        now = 103.5;
        progress.setBytesDone(35'000'000);
        const auto snap = progress.snapshot();
        // The rate counts from the first report at 101, not from the start at 100: 35,000,000
        // bytes in 2.5 s make 14,000,000 per second, where 3.5 s would give 10,000,000.
        selfCheck(snap.rate && qRound64(*snap.rate) == 14'000'000, QStringLiteral("wrong rate"));
        // The 65 MB still to go at 14 MB/s take about 4.6 s, shown as 0:05.
        selfCheck(
            ProgressText::line(snap) ==
                QStringLiteral("35 MB of 100 MB \u00B7 0:03 \u00B7 14 MB/s \u00B7 about 0:05 left"),
            QStringLiteral("wrong line: ") + ProgressText::line(snap));
    });
}
