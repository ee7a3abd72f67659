#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The login question asked when a server refuses (or, for plain FTP, before
// the first try), and the choice of an SMB share.
class CredentialsDialog : public QDialog {
    Q_OBJECT
public:
    struct Login {
        QString user;
        QString password;
        bool remember = false;
    };

    // "Log in to " + server, `message` below it, User / Password / Remember.
    CredentialsDialog(const QString& server, const QString& message, const QString& user,
                      bool remember, QWidget* parent = nullptr);

    // Modal; absent when cancelled. The user name comes back with spaces and
    // tabs trimmed, the password as typed.
    static std::optional<Login> run(const QString& server, const QString& message,
                                    const QString& user, bool remember, QWidget* parent = nullptr);
    // "Choose a share on " + server; the chosen name, absent when cancelled.
    static std::optional<QString> chooseShare(const QString& server, const QStringList& shares,
                                              QWidget* parent = nullptr);

    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }
    QCheckBox* rememberBox() const { return m_remember; }
    Login login() const;

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_remember;
};

// The share choice's window (object name "shareChooser").
class ShareChooser : public QDialog {
    Q_OBJECT
public:
    ShareChooser(const QString& server, const QStringList& shares, QWidget* parent = nullptr);
    QComboBox* shares() const { return m_shares; }

private:
    QComboBox* m_shares;
};

// Spaces and tabs removed at both ends (not other white space).
QString trimBlanks(const QString& text);
