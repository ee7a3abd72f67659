#include "servers/ui/ConnectionManager.h"

#include "servers/Keychain.h"
#include "servers/LoginName.h"
#include "servers/ui/ConnectionEditor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

ConnectionManager::ConnectionManager(ConnectionStore store, QWidget* parent)
    : QDialog(parent)
    , m_store(std::move(store))
    , m_connections(m_store.all()) {
    setObjectName(QStringLiteral("connectionManager"));
    setWindowTitle(QStringLiteral("Connect to Server"));
    setModal(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);

    m_table = new QTableWidget(0, 2);
    // Tab goes on to the next control, not to the next cell.
    m_table->setTabKeyNavigation(false);
    m_table->setObjectName(QStringLiteral("connections"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address")});
    m_table->setColumnWidth(0, 190);
    m_table->setColumnWidth(1, 250);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row->addWidget(m_table, 1);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto add = [&](const QString& title, void (ConnectionManager::*action)()) {
        auto* button = new QPushButton(title);
        button->setObjectName(QStringLiteral("button:") + title);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        column->addWidget(button);
        m_buttons << button;
        return button;
    };
    QPushButton* connectButton =
        add(QStringLiteral("Connect"), &ConnectionManager::connectSelected);
    connectButton->setDefault(true);
    add(QStringLiteral("New Connection\u2026"), &ConnectionManager::newConnection);
    QPushButton* edit = add(QStringLiteral("Edit\u2026"), &ConnectionManager::editSelected);
    QPushButton* duplicate =
        add(QStringLiteral("Duplicate"), &ConnectionManager::duplicateSelected);
    QPushButton* remove = add(QStringLiteral("Delete"), &ConnectionManager::deleteSelected);
    m_forget = add(QStringLiteral("Forget Password"), &ConnectionManager::forgetSelected);
    column->addStretch(1);
    QPushButton* network = new QPushButton(QStringLiteral("Network\u2026"));
    network->setObjectName(QStringLiteral("button:Network\u2026"));
    network->setAutoDefault(false);
    connect(network, &QPushButton::clicked, this, [this] { finish(Network{}); });
    column->addWidget(network);
    m_buttons << network;
    QPushButton* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("button:Close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { finish(Close{}); });
    column->addWidget(close);
    m_buttons << close;
    // 130 wide, or as wide as the longest title needs in the desktop's font.
    int width = 130;
    for (const QPushButton* button : m_buttons)
        width = std::max(width, button->sizeHint().width());
    for (QPushButton* button : m_buttons)
        button->setFixedWidth(width);
    // The table keeps its room: the window grows by what the buttons took.
    resize(620 + width - 130, 360);
    row->addLayout(column);
    m_needsSelection = {connectButton, edit, duplicate, remove};

    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { connectSelected(); });
    reload(0);
    m_table->setFocus();
}

QPushButton* ConnectionManager::button(const QString& title) const {
    for (QPushButton* b : m_buttons)
        if (b->text() == title)
            return b;
    return nullptr;
}

ConnectionManager::Outcome ConnectionManager::show() {
    m_outcome = Close{};
    exec();
    hide();
    return m_outcome;
}

void ConnectionManager::finish(Outcome outcome) {
    m_outcome = std::move(outcome);
    // Escape and the close box reject and leave Close.
    QDialog::accept();
}

int ConnectionManager::selectedRow() const {
    const QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges();
    if (ranges.isEmpty())
        return -1;
    const int row = ranges.first().topRow();
    return row < int(m_connections.size()) ? row : -1;
}

void ConnectionManager::reload(int row) {
    m_store.setAll(m_connections);
    m_table->clearContents();
    m_table->setRowCount(int(m_connections.size()));
    for (int i = 0; i < int(m_connections.size()); ++i) {
        const Connection& c = m_connections[i];
        QString name = c.name;
        if (c.savePassword)
            name += QStringLiteral("  \U0001F511");
        m_table->setItem(i, 0, new QTableWidgetItem(name));
        m_table->setItem(i, 1, new QTableWidgetItem(c.address()));
    }
    if (!m_connections.isEmpty()) {
        const int chosen = std::max(0, std::min(row, int(m_connections.size()) - 1));
        m_table->selectRow(chosen);
        m_table->setCurrentCell(chosen, 0);
    }
    updateButtons();
}

void ConnectionManager::updateButtons() {
    const int row = selectedRow();
    for (QPushButton* b : m_needsSelection)
        b->setEnabled(row >= 0);
    m_forget->setEnabled(row >= 0 && m_connections[row].savePassword);
}

void ConnectionManager::connectSelected() {
    const int row = selectedRow();
    if (row >= 0)
        finish(Connect{m_connections[row]});
}

void ConnectionManager::newConnection() {
    Connection fresh;
    fresh.user = currentLoginName();
    if (std::optional<Connection> made =
            ConnectionEditor::show(fresh, QStringLiteral("New Connection"), this)) {
        m_connections.append(*made);
        reload(int(m_connections.size()) - 1);
    }
}

void ConnectionManager::editSelected() {
    const int row = selectedRow();
    if (row < 0)
        return;
    if (std::optional<Connection> edited =
            ConnectionEditor::show(m_connections[row], QStringLiteral("Edit Connection"), this)) {
        m_connections[row] = *edited;
        reload(row);
    }
}

void ConnectionManager::duplicateSelected() {
    const int row = selectedRow();
    if (row < 0)
        return;
    const Connection& source = m_connections[row];
    Connection copy = source;
    copy.id = Connection().id;
    copy.name = source.name + QStringLiteral(" copy");
    if (source.savePassword) {
        if (const std::optional<QString> password = Keychain::get(source.id))
            Keychain::set(*password, copy.id);
    }
    m_connections.insert(row + 1, copy);
    reload(row + 1);
}

void ConnectionManager::deleteSelected() {
    const int row = selectedRow();
    if (row < 0)
        return;
    QMessageBox ask(QMessageBox::Critical, QStringLiteral("Delete"),
                    QStringLiteral("Delete \u201C") + m_connections[row].name +
                        QStringLiteral("\u201D?"),
                    QMessageBox::NoButton, this);
    ask.setObjectName(QStringLiteral("deleteQuestion"));
    ask.setInformativeText(
        QStringLiteral("The saved password is removed from the keyring as well."));
    QPushButton* yes = ask.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* no = ask.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    ask.setDefaultButton(yes);
    ask.setEscapeButton(no);
    ask.exec();
    if (ask.clickedButton() != yes)
        return;
    Keychain::set(std::nullopt, m_connections[row].id);
    m_connections.removeAt(row);
    reload(row);
}

void ConnectionManager::forgetSelected() {
    const int row = selectedRow();
    if (row < 0)
        return;
    Keychain::set(std::nullopt, m_connections[row].id);
    m_connections[row].savePassword = false;
    reload(row);
}
