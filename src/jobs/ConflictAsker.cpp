#include "jobs/ConflictAsker.h"

#include "base/ByteCountFormatter.h"
#include "jobs/MainThread.h"

#include <QDateTime>
#include <QLocale>

#include <sys/stat.h>

namespace {

enum Button { overwrite, overwriteAll, skip, skipAll, cancel, keepBoth, overwriteOlder };

} // namespace

ConflictAsker::ConflictAsker(TaskContext& context, Prompter* prompter)
    : m_context(context)
    , m_prompter(prompter) {}

QString ConflictAsker::describe(const Location& location) {
    struct stat st;
    // stat follows links, so a link is described by its target; if that fails, the text shows a
    // size of zero and "?".
    const bool known = ::stat(location.path().constData(), &st) == 0;
    QString size;
    if (known && S_ISDIR(st.st_mode))
        size = QStringLiteral("folder");
    else
        size = ByteCountFormatter::format(known ? qint64(st.st_size) : 0);
    QString date = QStringLiteral("?");
    if (known) {
        // Whole milliseconds: 5 s and 250,000,000 ns give 5250.
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                                                  st.st_mtim.tv_nsec / 1'000'000);
        date = QLocale::system().toString(modified, QLocale::ShortFormat);
    }
    return size + QStringLiteral(", ") + date;
}

Alert ConflictAsker::question(const Location& source, const Location& destination) {
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("\u201C") + QString::fromUtf8(destination.lastComponent()) +
                    QStringLiteral("\u201D already exists");
    alert.informativeText = QStringLiteral("In ") + destination.parent().displayPath() +
                            QStringLiteral("\n\nExisting: ") + describe(destination) +
                            QStringLiteral("\nNew: ") + describe(source);
    alert.buttons = {QStringLiteral("Overwrite"),      QStringLiteral("Overwrite All"),
                     QStringLiteral("Skip"),           QStringLiteral("Skip All"),
                     QStringLiteral("Cancel"),         QStringLiteral("Keep Both"),
                     QStringLiteral("Overwrite Older")};
    return alert;
}

TransferEngine::ConflictChoice ConflictAsker::ask(const Location& source,
                                                  const Location& destination) {
    using Choice = TransferEngine::ConflictChoice;
    if (m_overwriteAll)
        return Choice::overwrite;
    if (m_skipAll)
        return Choice::skip;
    if (m_overwriteOlder)
        return Choice::overwriteIfOlder;
    const Alert alert = question(source, destination);
    std::optional<int> answer;
    if (m_prompter)
        MainThread::call([&] { answer = m_prompter->present(alert); });
    switch (answer.value_or(cancel)) {
    case overwriteAll:
        m_overwriteAll = true;
        [[fallthrough]];
    case overwrite:
        return Choice::overwrite;
    case skipAll:
        m_skipAll = true;
        [[fallthrough]];
    case skip:
        return Choice::skip;
    case keepBoth:
        return Choice::keepBoth;
    case overwriteOlder:
        m_overwriteOlder = true;
        return Choice::overwriteIfOlder;
    default:
        break;
    }
    // The job ends as cancelled: no error report, and a running tool stops.
    m_context.cancel();
    return Choice::cancel;
}
