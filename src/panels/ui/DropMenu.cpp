/*
 * Shows a short popup menu at the drop point, waits for it to close and translates the chosen
 * action into an Answer.
 */
#include "panels/ui/DropMenu.h"

#include <QAction>
#include <QMenu>

DropMenu::Answer DropMenu::ask(QWidget* parent, const QPoint& globalPos, bool canCopy,
                               bool canMove) {
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("dropMenu"));
    QAction* copy = menu.addAction(QStringLiteral("Copy Here"));
    copy->setEnabled(canCopy);
    QAction* move = menu.addAction(QStringLiteral("Move Here"));
    move->setEnabled(canMove);
    QAction* link = menu.addAction(QStringLiteral("Link Here"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cancel"));
    // exec() returns null when the menu is dismissed. That and the Cancel entry match none of the
    // comparisons below, so both end as cancel.
    const QAction* chosen = menu.exec(globalPos);
    if (chosen == copy)
        return Answer::copy;
    if (chosen == move)
        return Answer::move;
    if (chosen == link)
        return Answer::link;
    return Answer::cancel;
}
