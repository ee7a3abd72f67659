#pragma once

#include "servers/Connection.h"
#include "servers/ConnectionStore.h"

#include <QDialog>
#include <QList>

#include <variant>

class QPushButton;
class QTableWidget;

// The list of saved connections ("Connect to Server") with the buttons that
// connect, create, edit, duplicate, delete, forget a stored password or go
// to the network browser. Every change is written to the store at once.
class ConnectionManager : public QDialog {
    Q_OBJECT
public:
    struct Connect {
        Connection connection;
    };
    struct Network {};
    struct Close {};
    using Outcome = std::variant<Connect, Network, Close>;

    explicit ConnectionManager(ConnectionStore store, QWidget* parent = nullptr);

    // Runs modally; Close also when the window is closed otherwise.
    Outcome show();

    QTableWidget* table() const { return m_table; }
    QPushButton* button(const QString& title) const;
    const QList<Connection>& connections() const { return m_connections; }

    // The buttons' actions, on the selected row.
    void connectSelected();
    void newConnection();
    void editSelected();
    void duplicateSelected();
    void deleteSelected();
    void forgetSelected();

private:
    void reload(int row);
    void updateButtons();
    int selectedRow() const;
    void finish(Outcome outcome);

    ConnectionStore m_store;
    QList<Connection> m_connections;
    Outcome m_outcome = Close{};
    QTableWidget* m_table;
    QList<QPushButton*> m_needsSelection;
    QPushButton* m_forget;
    QList<QPushButton*> m_buttons;
};
