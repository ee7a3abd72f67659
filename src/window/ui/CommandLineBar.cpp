/*
 * Runs what the user types against the active panel's folder, and shows that folder as the prompt.
 * Keys from the field and from the watched tables arrive in eventFilter, which hands them to run,
 * walkHistory, insertWord or leave. run asks CommandLineAction what a command means, then refuses
 * it, moves the panel or opens a terminal. The current and previous folder of each panel are
 * recorded as it moves, since run needs the previous one. activePanelChanged reads the active
 * panel from the context, so the context must be updated before it is called.
 */
#include "window/ui/CommandLineBar.h"

#include "base/Error.h"
#include "panels/PanelController.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/ElidedLabel.h"
#include "settings/CommandLineSetting.h"
#include "tasks/ShellQuote.h"
#include "window/CommandLineAction.h"
#include "window/ui/CommandAlerts.h"
#include "window/ui/CommandContext.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {
bool isReturn(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The modifiers that tell our keys apart; the keypad's Enter carries
// KeypadModifier besides.
Qt::KeyboardModifiers significant(const QKeyEvent* key) {
    return key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}
} // namespace

CommandLineBar::CommandLineBar(CommandContext& context, Preferences& preferences, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_preferences(preferences)
    , m_prompt(new ElidedLabel)
    , m_field(new QLineEdit) {
    setObjectName(QStringLiteral("commandLine"));
    m_field->setObjectName(QStringLiteral("commandLineField"));
    m_prompt->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(m_prompt);
    row->addWidget(m_field, 1);
    m_field->installEventFilter(this);
    for (PanelController* panel : {context.left(), context.right()}) {
        // Recorded before any move, so that the first change of folder already has a previous one
        // to remember.
        m_current.insert(panel, panel->currentURL());
        connect(panel, &PanelController::currentURLChanged, this,
                [this, panel](const Location& to) { panelMoved(panel, to); });
    }
    activePanelChanged();
    applySettings();
}

void CommandLineBar::resizeEvent(QResizeEvent* event) {
    // A deep folder must leave the field room to type in: the prompt takes
    // at most a third, shortened in the middle.
    m_prompt->setMaximumWidth(width() / 3);
    QWidget::resizeEvent(event);
}

QString CommandLineBar::prompt() const {
    return m_prompt->text();
}

void CommandLineBar::panelMoved(PanelController* panel, const Location& to) {
    const Location was = m_current.value(panel);
    // A repeated signal for the same folder must not count as a move: after /a, /b, /b the
    // previous folder is still /a, not /b.
    if (was == to)
        return;
    // A panel that had no folder yet leaves nothing to go back to.
    if (!was.path().isEmpty())
        m_previous.insert(panel, was);
    m_current.insert(panel, to);
    if (panel == m_context.active())
        activePanelChanged();
}

void CommandLineBar::activePanelChanged() {
    const PanelController* panel = m_context.active();
    const Location folder = panel->currentURL();
    // Only a local folder can give its own display path here; for others the panel supplies the
    // text.
    m_prompt->setText((folder.isLocal() ? folder.displayPath() : panel->display(folder)) +
                      QStringLiteral(" $"));
}

void CommandLineBar::applySettings() {
    const bool shown = CommandLineSetting::isShown(m_preferences);
    // A visit from Ctrl+E stays until it is left.
    if (!shown && m_field->hasFocus())
        return;
    setVisible(shown);
}

// Shows the bar even when the setting hides it, without changing the setting; leave() hides it
// again.
void CommandLineBar::focusField() {
    activePanelChanged();
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
}

void CommandLineBar::leave() {
    // Ends the walk through the history, so the next one reads the list afresh. The text in the
    // field is kept.
    m_historyAt = -1;
    // The focus moves to the table before the bar is hidden; otherwise Qt would pass it from the
    // hidden field to some other widget.
    m_context.active()->focusTable();
    if (!CommandLineSetting::isShown(m_preferences))
        hide();
}

void CommandLineBar::run(const QString& command) {
    if (command.trimmed().isEmpty())
        return;
    // Remembered before the outcome is known, so a refused command can be recalled too. The stored
    // history may now differ from the copy in m_history, hence the reset below.
    CommandLineSetting::remember(command, m_preferences);
    m_historyAt = -1;
    PanelController* panel = m_context.active();
    const Location folder = panel->currentURL();
    // The previous folder is passed as none until the panel has moved once, so that "no previous
    // folder" is not mistaken for an empty location.
    const CommandLineAction action = CommandLineAction::of(
        command, folder,
        m_previous.contains(panel) ? std::optional<Location>(m_previous.value(panel))
                                   : std::nullopt);
    switch (action.kind) {
    // The field is not cleared here, so the command can be corrected and run again.
    case CommandLineAction::Kind::refuse:
        CommandAlerts::notify(window(), action.message, action.informative);
        return;
    case CommandLineAction::Kind::moveTo:
        m_field->clear();
        panel->navigate(action.to);
        return;
    case CommandLineAction::Kind::runInTerminal:
        break;
    }
    // Tested only after the switch, because moving the panel also works from a folder on a server.
    if (!folder.isLocal()) {
        CommandAlerts::notify(window(), QStringLiteral("Commands run in local folders"),
                              QStringLiteral("The active panel shows a folder on a server; only "
                                             "cd works there."));
        return;
    }
    m_field->clear();
    runInTerminal(folder.path(), command, window());
}

void CommandLineBar::runInTerminal(const QByteArray& folder, const QString& command,
                                   QWidget* window) {
    // A failure to open the terminal ends here as an alert; callers are not told of it.
    try {
        Desktop::openTerminal(
            folder, CommandLineShell::terminalCommand(CommandLineShell::program(), command));
    } catch (const Error& error) {
        CommandAlerts::notify(window, QStringLiteral("Cannot open a terminal"),
                              error.description());
    }
}

// True means the matter is settled, even when the user cancelled, and the caller must not open the
// file itself. False means nothing was asked and opening is left to the caller.
bool CommandLineBar::offerToRun(const Location& file, QWidget* window,
                                const std::function<void()>& open) {
    if (!file.isLocal() || !CommandLineShell::isProgram(file.path()))
        return false;
    const QByteArray name = file.lastComponent();
    const std::optional<int> answer = CommandAlerts::ask(
        window, QStringLiteral("Run \u201C") + QFile::decodeName(name) + QStringLiteral("\u201D?"),
        QStringLiteral("It is a program. Run it in a terminal in its folder, or open it with "
                       "its application."),
        Alert::Style::question,
        {QStringLiteral("Run"), QStringLiteral("Open"), QStringLiteral("Cancel")});
    // The numbers are positions in the button list: 0 is Run, 1 is Open. Cancel gives 2, and an
    // unset answer equals neither number, so both do nothing.
    if (answer == 0) {
        const ShellQuote::Dialect dialect = ShellQuote::dialectOf(CommandLineShell::program());
        // A shell looks up a bare name in its search path, not in the current folder, so "./" is
        // needed. Quoting follows the dialect of the shell that will read the word, which keeps a
        // name with spaces in one piece.
        runInTerminal(file.parent().path(), ShellQuote::word("./" + name, dialect), window);
    } else if (answer == 1) {
        open();
    }
    return true;
}

void CommandLineBar::insertWord(bool fullPath) {
    const PanelController* panel = m_context.active();
    const std::optional<FileItem> item = panel->cursorItem();
    // The parent entry has no name worth inserting, and a path on a server means nothing to a
    // local shell.
    if (!item || item->isParent || !item->url.isLocal())
        return;
    const ShellQuote::Dialect dialect = ShellQuote::dialectOf(CommandLineShell::program());
    QString word = fullPath ? ShellQuote::word(item->url.path(), dialect)
                            : ShellQuote::nameWord(item->name, dialect);
    // Only the text before the cursor decides about the leading space. With "cat" and the cursor
    // at its end, the word a.txt gives "cat a.txt ", ready for the next word.
    const QString before = m_field->text().left(m_field->cursorPosition());
    if (!before.isEmpty() && !before.endsWith(QLatin1Char(' ')))
        word.prepend(QLatin1Char(' '));
    m_field->insert(word + QLatin1Char(' '));
}

// Position m_history.size() stands for the unfinished text, and -1 for no walk in progress. With
// three entries the first Up goes from 3 to 2 and shows the last entry; Down returns to 3 and
// restores the draft; another Down would be 4 and is ignored.
void CommandLineBar::walkHistory(int by) {
    if (m_historyAt < 0) {
        // A copy is taken for the whole walk, so the positions keep their meaning until run or
        // leave ends it.
        m_history = CommandLineSetting::history(m_preferences);
        m_historyAt = m_history.size();
        m_draft = m_field->text();
    }
    const qsizetype next = m_historyAt + by;
    if (next < 0 || next > m_history.size())
        return;
    m_historyAt = next;
    m_field->setText(next == m_history.size() ? m_draft : m_history[next]);
}

// eventFilter treats every watched object other than the field as a table, so nothing else should
// be passed here.
void CommandLineBar::watchTable(QWidget* table) {
    table->installEventFilter(this);
}

bool CommandLineBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = significant(key);
    if (watched != m_field) {
        // A panel's table: there Ctrl+Return was only Return again.
        if (!isReturn(key) || !(modifiers & Qt::ControlModifier) ||
            (modifiers & ~(Qt::ControlModifier | Qt::ShiftModifier)))
            return QWidget::eventFilter(watched, event);
        // Qt sends ShortcutOverride ahead of the KeyPress for the same stroke; acting on both
        // would insert the word twice.
        if (event->type() == QEvent::KeyPress) {
            // Only a hidden bar takes the focus. With the bar already showing, the table keeps it,
            // so several names can be inserted one after another.
            if (isHidden())
                focusField();
            insertWord(modifiers & Qt::ShiftModifier);
        }
        event->accept();
        return true;
    }
    // Other combinations, such as Shift+Return or Ctrl+Up, go on to the line edit unchanged.
    const bool ours =
        (isReturn(key) && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier ||
                           modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) ||
        ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Escape) &&
         modifiers == Qt::NoModifier);
    if (!ours)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Ours before any menu key: Ctrl+Return and the arrows mean this here.
        event->accept();
        // Accepting the override makes Qt deliver the stroke as an ordinary KeyPress instead of
        // triggering a shortcut; the work is done when that arrives.
        return true;
    }
    if (key->key() == Qt::Key_Escape)
        leave();
    else if (key->key() == Qt::Key_Up)
        walkHistory(-1);
    else if (key->key() == Qt::Key_Down)
        walkHistory(1);
    else if (modifiers == Qt::NoModifier)
        run(m_field->text());
    else
        insertWord(modifiers & Qt::ShiftModifier);
    // The line edit does not see these keys, even when nothing came of them, as with Up at the
    // first history entry.
    return true;
}
