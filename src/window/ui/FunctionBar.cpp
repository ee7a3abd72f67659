/*
 * Builds a row of buttons from the menu table's function-bar entries, each click performing its
 * entry through the registry.
 */
#include "window/ui/FunctionBar.h"

#include "window/CommanderMenus.h"
#include "window/ui/CommandRegistry.h"

#include <QHBoxLayout>
#include <QPushButton>

FunctionBar::FunctionBar(const CommandRegistry& registry, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("functionBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const CommandEntry& entry : CommanderMenus::functionBarEntries()) {
        // Asked once, here: a command registered later gets no button.
        if (!registry.isBuilt(entry.command))
            continue;
        auto* button = new QPushButton(entry.title);
        button->setObjectName(entry.command);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedHeight(24);
        // Ignoring the titles' widths lets the equal stretch factors alone set the widths.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this,
                [&registry, entry] { registry.perform(entry); });
        row->addWidget(button, 1);
        ++m_buttons;
    }
}
