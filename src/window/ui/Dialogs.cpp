/*
 * Fills in an alert form, runs it modally and turns the pressed button and the field into an
 * optional result. The order of the buttons carries the meaning: 0 confirms, 1 cancels and, in
 * transfer, 2 queues. While the transfer dialog runs, a filter on the whole application catches F2
 * before the focused widget gets it.
 */
#include "window/ui/Dialogs.h"

#include "window/ui/AlertDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {
// Presses the queue button when F2 goes to any widget of the alert's window,
// before the text field (or anything else) can take it.
class QueueKeyFilter : public QObject {
public:
    // Keeps a reference to the dialog, so the filter must not be used after the dialog is gone.
    explicit QueueKeyFilter(AlertDialog& dialog, int queueButton)
        : m_dialog(dialog)
        , m_queueButton(queueButton) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        // The cast relies on the type test above: both event types let through are delivered as
        // QKeyEvent.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F2 || key->modifiers() != Qt::NoModifier)
            return false;
        // An application filter sees the events of every object, so targets that are no widgets
        // and widgets of other windows are let pass.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &m_dialog)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the key so no shortcut takes it; the press follows.
            event->accept();
            return true;
        }
        m_dialog.press(m_queueButton);
        return true;
    }

private:
    AlertDialog& m_dialog;
    int m_queueButton;
};
} // namespace

namespace Dialogs {

// Moves two indices inwards: for a space, a tab, "a b" and a space, begin stops at 2 and end at 5,
// which leaves "a b". In a text of blanks alone begin meets end and the result is empty.
QString trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> prompt(const QString& title, const QString& message,
                              const QString& defaultValue, const QString& ok, QWidget* parent) {
    AlertForm alert;
    alert.message = title;
    alert.informativeText = message;
    alert.style = Alert::Style::question;
    alert.buttons = {ok, QStringLiteral("Cancel")};
    alert.field = AlertForm::Field::text;
    alert.fieldText = defaultValue;
    AlertDialog dialog(alert, parent);
    dialog.exec();
    // An answer without a value is unequal to 0 too, so a dialog that ends without a button counts
    // as cancelled.
    if (dialog.answer() != 0)
        return std::nullopt;
    const QString text = trimmed(dialog.fieldText());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> password(const QString& title, const QString& message, const QString& ok,
                                QWidget* parent) {
    AlertForm alert;
    alert.message = title;
    alert.informativeText = message;
    alert.style = Alert::Style::question;
    alert.buttons = {ok, QStringLiteral("Cancel")};
    alert.field = AlertForm::Field::secure;
    alert.fieldWidth = 300;
    AlertDialog dialog(alert, parent);
    dialog.exec();
    if (dialog.answer() != 0)
        return std::nullopt;
    return dialog.fieldText();
}

// The flag changes the message alone; checking the password and asking again are left to the
// caller.
std::optional<QString> archivePassword(const QString& archiveName, bool wrong, const QString& ok,
                                       QWidget* parent) {
    return password(QStringLiteral("\u201c") + archiveName +
                        QStringLiteral("\u201d is password-protected"),
                    wrong ? QStringLiteral("That password is wrong. Try again.")
                          : QStringLiteral("Enter the password to extract it."),
                    ok, parent);
}

std::optional<TransferAnswer> transfer(const QString& title, const QString& message,
                                       const std::optional<QString>& defaultValue,
                                       const QString& ok, bool destructive, QWidget* parent) {
    AlertForm alert;
    alert.message = title;
    alert.informativeText = message;
    alert.style = destructive ? Alert::Style::critical : Alert::Style::question;
    alert.addButton(ok, {.destructive = destructive});
    alert.addButton(QStringLiteral("Cancel"));
    alert.addButton(
        QStringLiteral("F2 Queue"),
        {.toolTip = QStringLiteral("Run after the operations queued before it (one at a time)")});
    // Without a default there is no field, and the empty text in the result is then not taken for
    // a cancel.
    if (defaultValue) {
        alert.field = AlertForm::Field::text;
        alert.fieldText = *defaultValue;
    }
    AlertDialog dialog(alert, parent);
    // The 2 is the place of "F2 Queue" in the addButton calls above; the tests of the answer below
    // rely on the same order.
    QueueKeyFilter filter(dialog, 2);
    // Installed on the application because key events go to the focused child first, where a
    // filter on the dialog would not see them in time.
    qApp->installEventFilter(&filter);
    dialog.exec();
    qApp->removeEventFilter(&filter);

    const std::optional<int> answer = dialog.answer();
    if (answer != 0 && answer != 2)
        return std::nullopt;
    TransferAnswer result{QString(), answer == 2};
    if (defaultValue) {
        result.text = trimmed(dialog.fieldText());
        if (result.text.isEmpty())
            return std::nullopt;
    }
    return result;
}
} // namespace Dialogs
