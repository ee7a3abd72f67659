#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A question or notice for the user: the one alert form of the program.
// Core code never shows anything itself: it hands an Alert to a Prompter,
// which the window fills with its alert dialog and tests fill with scripted
// answers. The window's own alerts are the same form with what only a
// dialog shows added (AlertForm).
struct Alert {
    // A question asks and warns of nothing: it shows no icon.
    enum class Style { question, informational, warning, critical };

    QString message;
    QString informativeText;
    // In order; the first is the default, one titled "Cancel" is the cancel button.
    QStringList buttons;
    Style style = Style::warning;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows the alert modally on the main thread and returns the position of
    // the chosen button, or none when it was closed another way.
    virtual std::optional<int> present(const Alert& alert) = 0;
};
