/*
 * Fills an AlertForm from plain arguments and runs it, blocking until it is closed; notify is ask
 * with one button and its answer dropped.
 */
#include "window/ui/CommandAlerts.h"

namespace CommandAlerts {

void notify(QWidget* parent, const QString& message, const QString& informative) {
    ask(parent, message, informative, Alert::Style::warning, {QStringLiteral("OK")});
}

std::optional<int> ask(QWidget* parent, const QString& message, const QString& informative,
                       Alert::Style style, const QStringList& buttons,
                       const QList<AlertForm::ButtonExtra>& extras) {
    AlertForm alert;
    alert.message = message;
    alert.informativeText = informative;
    alert.style = style;
    alert.buttons = buttons;
    // Matched to the buttons by position, so the order of both lists must agree.
    alert.buttonExtras = extras;
    return Alerts::run(alert, parent);
}
} // namespace CommandAlerts
