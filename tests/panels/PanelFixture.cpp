/*
 * Shows the fixture's panel in a real PanelView of fixed size and sends key presses to its table,
 * so tests exercise the widgets too.
 */
#include "PanelFixture.h"

#include "panels/ui/PanelTableView.h"

#include <QTest>

PanelController* PanelTest::makePanel(const QString& id) {
    view = std::make_unique<PanelView>(id);
    view->resize(600, 400);
    view->show();
    return view->controller();
}

void PanelTest::close() {
    panel = nullptr;
    view.reset();
}

void PanelTest::openAtCursor() {
    key(Qt::Key_Return);
}

void PanelTest::key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(view->tableView(), k, modifiers);
}
