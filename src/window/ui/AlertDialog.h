#pragma once

#include "jobs/Alert.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

// Every message, question and confirmation of the window: the one Alert
// (message, informative text, style, ordered buttons) with what only the
// dialog adds, a look or a tool tip for some buttons and at most one text
// field. The first button is the default (Return); a button titled "Cancel"
// answers Escape.
struct AlertForm : Alert {
    enum class Field { none, text, secure };

    struct ButtonExtra {
        bool destructive = false; // drawn as an action that cannot be undone
        QString toolTip = {};
    };

    AlertForm() = default;
    // A core alert as it stands: plain buttons, no field.
    explicit AlertForm(const Alert& alert)
        : Alert(alert) {}

    // Appends a button, plain or with its extras.
    void addButton(const QString& title) { addButton(title, ButtonExtra()); }
    void addButton(const QString& title, const ButtonExtra& extra);
    // The extras of the button at `index`; none for a plain one.
    ButtonExtra buttonExtra(qsizetype index) const { return buttonExtras.value(index); }

    // By button position; buttons past the end are plain.
    QList<ButtonExtra> buttonExtras;
    Field field = Field::none;
    QString fieldText;
    int fieldWidth = 440;
};

// The dialog of an AlertForm. Application-modal while it runs.
class AlertDialog : public QDialog {
    Q_OBJECT
public:
    explicit AlertDialog(const AlertForm& alert, QWidget* parent = nullptr);

    // Position of the pressed button, or none when the dialog was closed
    // otherwise (Escape without a "Cancel" button, the window closed).
    std::optional<int> answer() const { return m_answer; }
    QString fieldText() const;

    const AlertForm& alert() const { return m_alert; }
    QLineEdit* field() const { return m_field; }
    QPushButton* button(int index) const { return m_buttons.value(index); }
    int buttonCount() const { return int(m_buttons.size()); }

    // Presses a button as a click would.
    void press(int index);

    void reject() override;

private:
    AlertForm m_alert;
    QLineEdit* m_field = nullptr;
    QList<QPushButton*> m_buttons;
    std::optional<int> m_answer;
};

namespace Alerts {
// Runs the alert modally for the application; the pressed button's position,
// or none.
std::optional<int> run(const AlertForm& alert, QWidget* parent = nullptr);
} // namespace Alerts
