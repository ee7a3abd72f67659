/*
 * Runs a PanelController without widgets. open() makes the panel through the virtual makePanel(),
 * attaches the delegate and only then navigates, so requests made while loading are recorded.
 */
#include "PanelControllerFixture.h"

#include "panels/PanelModel.h"

void PanelControllerTest::TearDown() {
    // Called here rather than from a destructor, where a derived close() would no longer be
    // reached.
    close();
}

void PanelControllerTest::open(const QByteArray& folder) {
    panel = makePanel(QStringLiteral("left"));
    panel->setDelegate(&delegate);
    panel->navigate(Location::local(folder), std::nullopt, false, false);
    panel->focusTable();
}

PanelController* PanelControllerTest::makePanel(const QString& id) {
    m_owned = std::make_unique<PanelController>(id);
    return m_owned.get();
}

void PanelControllerTest::openAtCursor() {
    panel->openCursorItem();
}

void PanelControllerTest::close() {
    // Cleared first so that no dangling pointer remains once the controller is gone.
    panel = nullptr;
    m_owned.reset();
}

QStringList PanelControllerTest::rowNames() const {
    QStringList names;
    const PanelModel* model = panel->model();
    for (int row = 0; row < model->count(); ++row)
        names.append(QString::fromUtf8(model->item(row).name));
    return names;
}

int PanelControllerTest::rowOf(const char* name) const {
    return panel->model()->rowOf(QByteArray(name));
}

QByteArray PanelControllerTest::cursorName() const {
    const auto item = panel->cursorItem();
    return item ? item->name : QByteArray();
}
