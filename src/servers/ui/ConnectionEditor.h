#pragma once

#include "servers/Connection.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The form that creates or edits one saved connection, and stores or
// removes its password in the keyring when OK is pressed.
class ConnectionEditor : public QDialog {
    Q_OBJECT
public:
    ConnectionEditor(const Connection& connection, const QString& title, QWidget* parent = nullptr);

    // Modal; the edited connection (same id), absent when cancelled.
    static std::optional<Connection> show(const Connection& connection, const QString& title,
                                          QWidget* parent = nullptr);

    // The form read as OK reads it; absent when the host is empty.
    std::optional<Connection> edited() const;

    // OK: an empty host beeps and leaves the form open; otherwise the
    // password is stored or removed and the form closes.
    void accept() override;

    const std::optional<Connection>& result() const { return m_result; }

    QLineEdit* nameField() const { return m_name; }
    QComboBox* kindMenu() const { return m_kind; }
    QLineEdit* hostField() const { return m_host; }
    QLineEdit* portField() const { return m_port; }
    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }
    QCheckBox* saveBox() const { return m_save; }
    QLineEdit* remoteField() const { return m_remote; }
    QLineEdit* localField() const { return m_local; }
    QLabel* remoteLabel() const { return m_remoteLabel; }

private:
    void kindChanged();
    Connection::Kind kind() const;

    Connection m_connection;
    std::optional<Connection> m_result;
    QLineEdit* m_name;
    QComboBox* m_kind;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_save;
    QLineEdit* m_remote;
    QLineEdit* m_local;
    QLabel* m_remoteLabel;
};
