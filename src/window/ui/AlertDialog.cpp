/*
 * Turns an AlertForm into a modal dialog and reports which button ended it. The constructor builds
 * all the widgets from the form; each button's click goes to press(), which records the position
 * and closes the dialog. Escape and closing the window arrive at reject(), which looks for a
 * "Cancel" button to press. Alerts::run wraps this in one blocking call that hands back the
 * recorded position.
 */
#include "window/ui/AlertDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

void AlertForm::addButton(const QString& title, const ButtonExtra& extra) {
    // Extras are matched to buttons by position, so the list is first brought to the length of the
    // buttons. With two buttons added without extras, it grows from 0 to 2 and the new extra lands
    // at position 2, beside its button.
    buttonExtras.resize(buttons.size());
    buttons << title;
    buttonExtras << extra;
}

namespace {
QStyle::StandardPixmap iconFor(AlertForm::Style style) {
    switch (style) {
    case AlertForm::Style::question:
    case AlertForm::Style::informational:
        return QStyle::SP_MessageBoxInformation;
    case AlertForm::Style::warning:
        return QStyle::SP_MessageBoxWarning;
    case AlertForm::Style::critical:
        return QStyle::SP_MessageBoxCritical;
    }
    // Reached only by a value outside the enumeration.
    return QStyle::SP_MessageBoxWarning;
}
} // namespace

AlertDialog::AlertDialog(const AlertForm& alert, QWidget* parent)
    : QDialog(parent)
    , m_alert(alert) {
    setObjectName(QStringLiteral("alert"));
    setWindowTitle(QStringLiteral("Quorvane"));
    setWindowModality(Qt::ApplicationModal);

    auto* icon = new QLabel;
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(iconFor(alert.style), nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setVisible(alert.style != AlertForm::Style::question);

    auto* message = new QLabel(alert.message);
    message->setObjectName(QStringLiteral("message"));
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setWordWrap(true);
    // Plain text keeps a file name with angle brackets from being read as markup, which QLabel
    // would otherwise detect by itself.
    message->setTextFormat(Qt::PlainText);

    auto* informative = new QLabel(alert.informativeText);
    informative->setObjectName(QStringLiteral("informative"));
    informative->setWordWrap(true);
    informative->setTextFormat(Qt::PlainText);
    informative->setVisible(!alert.informativeText.isEmpty());

    auto* texts = new QVBoxLayout;
    texts->addWidget(message);
    texts->addWidget(informative);
    if (alert.field != AlertForm::Field::none) {
        m_field = new QLineEdit(alert.fieldText);
        m_field->setObjectName(QStringLiteral("field"));
        m_field->setFixedSize(alert.fieldWidth, 24);
        if (alert.field == AlertForm::Field::secure)
            m_field->setEchoMode(QLineEdit::Password);
        // With the cursor at the end a long path shows its tail: the head is
        // what gets cut off.
        m_field->setCursorPosition(int(alert.fieldText.size()));
        // Typing replaces the proposed text at once.
        m_field->selectAll();
        texts->addWidget(m_field);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(texts, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Laid out right to left, so the default button sits at the far right.
    for (int index = int(alert.buttons.size()) - 1; index >= 0; --index) {
        const AlertForm::ButtonExtra extra = alert.buttonExtra(index);
        auto* button = new QPushButton(alert.buttons[index]);
        button->setToolTip(extra.toolTip);
        button->setProperty("destructive", extra.destructive);
        if (extra.destructive)
            button->setStyleSheet(QStringLiteral("QPushButton { color: #c01c28; }"));
        // QDialog would otherwise make whichever auto-default button has the focus the default
        // one, and Return would no longer stay with the first button.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, index] { press(index); });
        row->addWidget(button);
        // Prepending undoes the reversed loop: for Run, Open, Cancel the row reads Cancel, Open,
        // Run from the left, while m_buttons[0] is still Run, as the form has it.
        m_buttons.prepend(button);
    }
    if (!m_buttons.isEmpty())
        m_buttons.first()->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (m_field)
        m_field->setFocus();
    else if (!m_buttons.isEmpty())
        m_buttons.first()->setFocus();
}

// Empty both for a form without a field and for a field left empty.
QString AlertDialog::fieldText() const {
    return m_field ? m_field->text() : QString();
}

void AlertDialog::press(int index) {
    // Set before done(), which ends exec() and lets the caller read the answer.
    m_answer = index;
    done(index == 0 ? QDialog::Accepted : QDialog::Rejected);
}

void AlertDialog::reject() {
    // The title must be exactly "Cancel"; its position then becomes the answer, just as if it had
    // been clicked. Without such a button the answer stays unset.
    for (int index = 0; index < m_alert.buttons.size(); ++index) {
        if (m_alert.buttons[index] == QLatin1String("Cancel")) {
            press(index);
            return;
        }
    }
    QDialog::reject();
}

namespace Alerts {

std::optional<int> run(const AlertForm& alert, QWidget* parent) {
    AlertDialog dialog(alert, parent);
    dialog.exec();
    return dialog.answer();
}
} // namespace Alerts
