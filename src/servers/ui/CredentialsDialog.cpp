#include "servers/ui/CredentialsDialog.h"

#include "servers/ui/DialogFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

CredentialsDialog::CredentialsDialog(const QString& server, const QString& message,
                                     const QString& user, bool remember, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("credentials"));
    auto* form = new QWidget;
    form->setFixedSize(360, 92);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    m_user = new QLineEdit(user);
    m_user->setObjectName(QStringLiteral("user"));
    m_user->setFixedWidth(260);
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setFixedWidth(260);
    m_remember = new QCheckBox(QStringLiteral("Remember this password in the keyring"));
    m_remember->setObjectName(QStringLiteral("remember"));
    m_remember->setChecked(remember);
    grid->addWidget(new QLabel(QStringLiteral("User:")), 0, 0, Qt::AlignRight);
    grid->addWidget(m_user, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Password:")), 1, 0, Qt::AlignRight);
    grid->addWidget(m_password, 1, 1);
    grid->addWidget(m_remember, 2, 1);
    DialogFrame::build(this, QStringLiteral("Log in to ") + server, message, form,
                       {QStringLiteral("Connect"), QStringLiteral("Cancel")});
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_remember);
    (user.isEmpty() ? m_user : m_password)->setFocus();
}

CredentialsDialog::Login CredentialsDialog::login() const {
    return {trimBlanks(m_user->text()), m_password->text(), m_remember->isChecked()};
}

std::optional<CredentialsDialog::Login> CredentialsDialog::run(const QString& server,
                                                               const QString& message,
                                                               const QString& user, bool remember,
                                                               QWidget* parent) {
    CredentialsDialog dialog(server, message, user, remember, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.login();
}

ShareChooser::ShareChooser(const QString& server, const QStringList& shares, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("shareChooser"));
    m_shares = new QComboBox;
    m_shares->setObjectName(QStringLiteral("shares"));
    m_shares->setFixedSize(300, 26);
    m_shares->addItems(shares);
    DialogFrame::build(this, QStringLiteral("Choose a share on ") + server, QString(), m_shares,
                       {QStringLiteral("Connect"), QStringLiteral("Cancel")});
    m_shares->setFocus();
}

std::optional<QString> CredentialsDialog::chooseShare(const QString& server,
                                                      const QStringList& shares, QWidget* parent) {
    ShareChooser dialog(server, shares, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.shares()->currentIndex() < 0)
        return std::nullopt;
    return dialog.shares()->currentText();
}
