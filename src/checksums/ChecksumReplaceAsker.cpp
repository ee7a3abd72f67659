/*
 * Puts the question of replacing an existing checksum file to the user and turns the button
 * pressed into a Choice, keeping a Replace All or Skip All answer so that later calls return
 * before the prompter is reached.
 */
#include "checksums/ChecksumReplaceAsker.h"

#include "jobs/MainThread.h"

namespace {
// The values follow the order of alert.buttons in question(), replace being 0 and cancel 4; ask()
// compares the prompter's answer with them, so both lists must change together.
enum Button { replace, replaceAll, skip, skipAll, cancel };
} // namespace

Alert ChecksumReplaceAsker::question(const QString& name, const QString& folder) {
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("\u201C") + name + QStringLiteral("\u201D already exists");
    alert.informativeText =
        QStringLiteral("In ") + folder + QStringLiteral("\n\nReplace it with the new checksums?");
    alert.buttons = {QStringLiteral("Replace"), QStringLiteral("Replace All"),
                     QStringLiteral("Skip"), QStringLiteral("Skip All"), QStringLiteral("Cancel")};
    return alert;
}

ChecksumReplaceAsker::Choice ChecksumReplaceAsker::ask(const QString& name, const QString& folder) {
    if (m_replaceAll)
        return Choice::replace;
    if (m_skipAll)
        return Choice::skip;
    if (!m_prompter)
        return Choice::skip;
    std::optional<int> answer;
    const Alert alert = question(name, folder);
    MainThread::call([&] { answer = m_prompter->present(alert); });
    // No answer counts as Cancel, and so does a number outside the enumeration.
    switch (answer.value_or(cancel)) {
    case replaceAll:
        m_replaceAll = true;
        return Choice::replace;
    case replace:
        return Choice::replace;
    case skipAll:
        m_skipAll = true;
        return Choice::skip;
    case skip:
        return Choice::skip;
    default:
        return Choice::cancel;
    }
}
