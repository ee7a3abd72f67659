#include "window/ui/CommandAlerts.h"

namespace CommandAlerts {

void notify(QWidget* parent, const QString& message, const QString& informative) {
    ask(parent, message, informative, AlertForm::Style::warning,
        {AlertForm::Button(QStringLiteral("OK"))});
}

int ask(QWidget* parent, const QString& message, const QString& informative, AlertForm::Style style,
        const QList<AlertForm::Button>& buttons) {
    AlertForm alert;
    alert.message = message;
    alert.informative = informative;
    alert.style = style;
    alert.buttons = buttons;
    return Alerts::run(alert, parent).value_or(-1);
}
} // namespace CommandAlerts
