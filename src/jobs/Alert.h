#pragma once

#include <QString>
#include <QStringList>

// A question or notice that core code needs shown to the user. Core never
// shows anything itself: it hands an Alert to a Prompter, which the window
// fills with a real message box and tests fill with scripted answers.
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
    // Shows the alert modally on the main thread and returns the index of the
    // chosen button, or -1 when it was closed another way.
    virtual int present(const Alert& alert) = 0;
};
