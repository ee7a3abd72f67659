/*
 * Drives JobCenter from start to finish on a local event loop, with a prompter that answers by
 * itself in place of a user. Each check starts work, then spins the loop until the end is reported
 * or a 60-second timer stops the wait. The questions the prompter recorded are compared too, so a
 * job with the right outcome still fails its check when it asks too much or too little.
 */
#include "jobs/FileOperation.h"
#include "selftest/SelfTest.h"

#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

void writeFile(const QByteArray& path, const char* text) {
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

std::string readFile(const QByteArray& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Answers every question with one button and remembers what it was asked.
class FixedAnswer : public Prompter {
public:
    explicit FixedAnswer(QString answer)
        : m_answer(std::move(answer)) {}
    std::optional<int> present(const Alert& alert) override {
        // Recorded before the button is looked up, so a question that lacks the expected button
        // still shows in `asked`.
        asked.append(alert.message);
        // indexOf gives -1 when the alert has no such button; that becomes an empty answer instead
        // of a bad index.
        const qsizetype index = alert.buttons.indexOf(m_answer);
        return index < 0 ? std::nullopt : std::optional<int>(int(index));
    }
    QStringList asked;

private:
    QString m_answer;
};

} // namespace

void addJobChecks(SelfTest& test) {
    test.add(
        QStringLiteral("jobs: a copy job copies a folder and asks about a conflict"),
        [](const QByteArray& dir) {
            const QByteArray src = dir + "/src";
            const QByteArray dst = dir + "/dst";
            // dst/src exists beforehand, so the copy has to merge into it. Only "a" lies on both
            // sides, so exactly one question is expected, while "b" is simply added.
            selfCheck(::mkdir(src.constData(), 0755) == 0 && ::mkdir(dst.constData(), 0755) == 0 &&
                          ::mkdir((dst + "/src").constData(), 0755) == 0,
                      QStringLiteral("cannot make the fixture"));
            writeFile(src + "/a", "new a");
            writeFile(src + "/b", "new b");
            writeFile(dst + "/src/a", "old a");

            JobCenter center;
            FixedAnswer prompter(QStringLiteral("Overwrite"));
            center.setPrompter(&prompter);
            QEventLoop loop;
            bool ended = false;
            const bool started = FileOperation::run(
                FileOperation::CopyInto{{Location::local(src)}, Location::local(dst), true},
                QStringLiteral("Copying “src”"), false,
                [&] {
                    ended = true;
                    loop.quit();
                },
                center);
            selfCheck(started, QStringLiteral("the job was not started"));
            QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
            // quit() has no effect on a loop that is not running yet. Without the flag, a job that
            // ended before this point would leave exec() waiting for the timer.
            if (!ended)
                loop.exec();
            selfCheck(ended, QStringLiteral("the job did not end"));
            selfCheck(prompter.asked == QStringList{QStringLiteral("“a” already exists")},
                      QStringLiteral("questions: ") + prompter.asked.join(QLatin1Char('|')));
            selfCheck(readFile(dst + "/src/a") == "new a" && readFile(dst + "/src/b") == "new b",
                      QStringLiteral("the copy is not complete"));
        });
    test.add(QStringLiteral("jobs: a job writing inside another job's folder needs consent"),
             [](const QByteArray& dir) {
                 JobCenter center;
                 FixedAnswer prompter(QStringLiteral("Cancel"));
                 center.setPrompter(&prompter);
                 std::atomic<bool> release = false;
                 center.start(QStringLiteral("first"), {}, {Location::local(dir + "/b")}, false,
                              [&release](TaskContext&) {
                                  // Keeps the first job alive until the second has been tried. The
                                  // body looks only at `release`, not at its context, so
                                  // cancelling alone would not end it.
                                  while (!release)
                                      QThread::msleep(5);
                                  return QStringList();
                              });
                 // /b/x/y lies two levels below the first job's /b, so comparing the paths for
                 // equality would miss the overlap.
                 const bool second =
                     center.start(QStringLiteral("second"), {Location::local(dir + "/b/x/y")}, {},
                                  false, [](TaskContext&) { return QStringList(); });
                 // Has to come before the wait below, or the first job would never return.
                 release = true;
                 QEventLoop loop;
                 // The zero timer delivers quit() on the loop's next turn, so it also works when
                 // the callback comes before exec() has started.
                 center.cancelAll([&loop] { QTimer::singleShot(0, &loop, &QEventLoop::quit); });
                 QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
                 loop.exec();
                 selfCheck(!second && prompter.asked.size() == 1 && center.jobs().empty(),
                           QStringLiteral("overlap was not refused"));
             });
}
