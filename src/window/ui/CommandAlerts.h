#pragma once

#include "window/ui/AlertDialog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The short alerts of the commands, in the one alert form.
namespace CommandAlerts {
// A warning with one OK button, waited for.
void notify(QWidget* parent, const QString& message, const QString& informative);
// The position of the chosen button, or none when the alert was closed
// otherwise. `extras` go with the buttons of the same positions.
std::optional<int> ask(QWidget* parent, const QString& message, const QString& informative,
                       Alert::Style style, const QStringList& buttons,
                       const QList<AlertForm::ButtonExtra>& extras = {});
} // namespace CommandAlerts
