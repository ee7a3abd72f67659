#pragma once

#include "window/ui/AlertDialog.h"

#include <QList>
#include <QString>

class QWidget;

// The short alerts of the commands, in the one alert form.
namespace CommandAlerts {
// A warning with one OK button, waited for.
void notify(QWidget* parent, const QString& message, const QString& informative);
// The position of the chosen button, or -1 when the alert was closed otherwise.
int ask(QWidget* parent, const QString& message, const QString& informative, AlertForm::Style style,
        const QList<AlertForm::Button>& buttons);
} // namespace CommandAlerts
