#include "PanelFixture.h"
#include "Printers.h"

#include "panels/PanelModel.h"
#include "panels/ui/PanelTableView.h"

#include <QTest>

void PanelTest::SetUp() {}

void PanelTest::TearDown() {
    panel.reset();
}

void PanelTest::open(const QByteArray& folder) {
    panel = std::make_unique<PanelViewController>(QStringLiteral("left"));
    panel->alert = [this](const QString& message, const QString& informative) {
        alerts.append(message + QLatin1Char('|') + informative);
    };
    panel->openWithDesktop = [this](const Location& file) { desktopOpened.append(file); };
    panel->setDelegate(&delegate);
    panel->resize(600, 400);
    panel->QWidget::show();
    panel->navigate(Location::local(folder), std::nullopt, false, false);
    panel->focusTable();
}

QStringList PanelTest::rowNames() const {
    QStringList names;
    const PanelModel* model = panel->model();
    for (int row = 0; row < model->count(); ++row)
        names.append(QString::fromUtf8(model->item(row).name));
    return names;
}

int PanelTest::rowOf(const char* name) const {
    return panel->model()->rowOf(QByteArray(name));
}

void PanelTest::key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(panel->tableView(), k, modifiers);
}

QByteArray PanelTest::cursorName() const {
    const auto item = panel->cursorItem();
    return item ? item->name : QByteArray();
}
