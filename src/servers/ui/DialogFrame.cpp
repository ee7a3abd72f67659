#include "servers/ui/DialogFrame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace DialogFrame {
void build(QDialog* dialog, const QString& message, const QString& informative, QWidget* form,
           const QStringList& buttons) {
    dialog->setWindowTitle(message);
    dialog->setModal(true);
    auto* stack = new QVBoxLayout(dialog);
    stack->setContentsMargins(20, 16, 20, 16);
    stack->setSpacing(10);
    auto* title = new QLabel(message);
    title->setObjectName(QStringLiteral("message"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    stack->addWidget(title);
    if (!informative.isEmpty()) {
        auto* info = new QLabel(informative);
        info->setObjectName(QStringLiteral("informative"));
        info->setWordWrap(true);
        QFont small = info->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        info->setFont(small);
        info->setMaximumWidth(440);
        stack->addWidget(info);
    }
    if (form)
        stack->addWidget(form);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Right to left as the alerts order them: the default button rightmost.
    for (qsizetype i = buttons.size() - 1; i >= 0; --i) {
        auto* button = new QPushButton(buttons[i]);
        button->setObjectName(QStringLiteral("button:") + buttons[i]);
        button->setAutoDefault(false);
        if (i == 0) {
            button->setDefault(true);
            QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
        } else {
            QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
        }
        row->addWidget(button);
    }
    stack->addLayout(row);
}
} // namespace DialogFrame
