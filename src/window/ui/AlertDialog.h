#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

// The one form of every message, question and confirmation of the window: a
// message line, a smaller informative text, a style, ordered buttons and at
// most one text field. The first button is the default (Return); a button
// titled "Cancel" answers Escape.
struct AlertForm {
    // A question asks and warns of nothing: it shows no icon.
    enum class Style { question, informational, warning, critical };
    enum class Field { none, text, secure };

    struct Button {
        Button(QString title_, bool destructive_ = false, QString toolTip_ = {})
            : title(std::move(title_))
            , destructive(destructive_)
            , toolTip(std::move(toolTip_)) {}
        QString title;
        bool destructive = false;
        QString toolTip;
    };

    QString message;
    QString informative;
    Style style = Style::warning;
    QList<Button> buttons;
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
