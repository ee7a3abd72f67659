#include "servers/ui/ConnectionEditor.h"

#include "servers/Keychain.h"
#include "servers/ui/CredentialsDialog.h"
#include "servers/ui/DialogFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace {
// `hint`: the grey text an empty field shows.
QLineEdit* field(const char* name, const QString& text, int width, const QString& hint = {}) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedWidth(width);
    edit->setPlaceholderText(hint);
    return edit;
}
} // namespace

ConnectionEditor::ConnectionEditor(const Connection& connection, const QString& title,
                                   QWidget* parent)
    : QDialog(parent)
    , m_connection(connection) {
    setObjectName(QStringLiteral("connectionEditor"));
    auto* form = new QWidget;
    form->setFixedSize(420, 270);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);

    m_name = field("name", connection.name, 300,
                   QStringLiteral("Shown in the list (default: the host)"));
    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("kind"));
    for (Connection::Kind kind : Connection::allKinds())
        m_kind->addItem(Connection::rawText(kind).toUpper());
    m_kind->setCurrentIndex(int(Connection::allKinds().indexOf(connection.kind)));
    m_host = field("host", connection.host, 300, QStringLiteral("server.example.org"));
    m_port = field("port", QString::number(connection.port), 70);
    m_user = field("user", connection.user, 300);
    const bool stored = connection.savePassword && Keychain::get(connection.id).has_value();
    m_password = field("password", QString(), 300,
                       stored ? QStringLiteral("Stored \u2014 type to replace")
                              : QStringLiteral("Asked when connecting if empty"));
    m_password->setEchoMode(QLineEdit::Password);
    m_save = new QCheckBox(QStringLiteral("Save password in the keyring"));
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setChecked(connection.savePassword);
    m_remote = field("remote", connection.remotePath, 300);
    m_local = field("local", connection.localPath, 300,
                    QStringLiteral("Optional: folder for the other panel"));
    m_remoteLabel = new QLabel;
    m_remoteLabel->setObjectName(QStringLiteral("remoteLabel"));

    const QList<std::pair<QString, QWidget*>> rows = {{QStringLiteral("Name:"), m_name},
                                                      {QStringLiteral("Protocol:"), m_kind},
                                                      {QStringLiteral("Host:"), m_host},
                                                      {QStringLiteral("Port:"), m_port},
                                                      {QStringLiteral("User:"), m_user},
                                                      {QStringLiteral("Password:"), m_password},
                                                      {QString(), m_save},
                                                      {QString(), m_remote},
                                                      {QStringLiteral("Local folder:"), m_local}};
    for (int row = 0; row < int(rows.size()); ++row) {
        QLabel* label = row == 7 ? m_remoteLabel : new QLabel(rows[row].first);
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(rows[row].second, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    }

    DialogFrame::build(
        this, title,
        QStringLiteral("SFTP also uses your SSH keys and agent. Plain FTP sends the password "
                       "unencrypted. SMB shares are mounted by the desktop. A login window "
                       "appears when a password is needed."),
        form, {QStringLiteral("OK"), QStringLiteral("Cancel")});

    QWidget::setTabOrder(m_name, m_host);
    QWidget::setTabOrder(m_host, m_port);
    QWidget::setTabOrder(m_port, m_user);
    QWidget::setTabOrder(m_user, m_password);
    QWidget::setTabOrder(m_password, m_remote);
    QWidget::setTabOrder(m_remote, m_local);
    // The pop-up and the checkbox are reached by mouse, as the row of
    // text fields is what Tab walks.
    m_kind->setFocusPolicy(Qt::ClickFocus);
    m_save->setFocusPolicy(Qt::ClickFocus);

    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { kindChanged(); });
    kindChanged();
    (connection.host.isEmpty() ? m_host : m_user)->setFocus();
}

Connection::Kind ConnectionEditor::kind() const {
    return Connection::allKinds().value(m_kind->currentIndex(), Connection::Kind::sftp);
}

void ConnectionEditor::kindChanged() {
    const Connection::Kind chosen = kind();
    // A port the user typed survives a change of protocol.
    static const QStringList defaults = {QStringLiteral("22"), QStringLiteral("21"),
                                         QStringLiteral("445"), QString()};
    if (defaults.contains(m_port->text()))
        m_port->setText(QString::number(Connection::defaultPort(chosen)));
    const bool smb = chosen == Connection::Kind::smb;
    m_remoteLabel->setText(smb ? QStringLiteral("Share:") : QStringLiteral("Remote folder:"));
    m_remote->setPlaceholderText(smb ? QStringLiteral("Share name (empty: choose when connecting)")
                                     : QStringLiteral("Optional: start folder"));
}

std::optional<Connection> ConnectionEditor::edited() const {
    Connection c = m_connection;
    c.kind = kind();
    c.host = trimBlanks(m_host->text());
    if (c.host.isEmpty())
        return std::nullopt;
    c.name = trimBlanks(m_name->text());
    if (c.name.isEmpty())
        c.name = c.host;
    // A whole decimal number only: no sign, spaces or letters.
    const QString portText = m_port->text();
    bool ok = !portText.isEmpty() && std::all_of(portText.cbegin(), portText.cend(),
                                                 [](QChar ch) { return ch.isDigit(); });
    const int port = ok ? portText.toInt(&ok) : 0;
    c.port = ok ? port : Connection::defaultPort(c.kind);
    c.user = trimBlanks(m_user->text());
    c.remotePath = trimBlanks(m_remote->text());
    c.localPath = trimBlanks(m_local->text());
    c.savePassword = m_save->isChecked();
    return c;
}

void ConnectionEditor::accept() {
    std::optional<Connection> c = edited();
    if (!c) {
        QApplication::beep();
        m_host->setFocus();
        return;
    }
    if (c->savePassword && !m_password->text().isEmpty()) {
        if (!Keychain::set(m_password->text(), c->id)) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("The password was not saved"),
                            QStringLiteral("The password was not saved"), QMessageBox::Ok, this);
            box.setInformativeText(QStringLiteral(
                "The keyring refused to store it. You will be asked when connecting."));
            box.exec();
        }
    } else if (!c->savePassword) {
        Keychain::set(std::nullopt, c->id);
    }
    m_result = c;
    QDialog::accept();
}

std::optional<Connection> ConnectionEditor::show(const Connection& connection, const QString& title,
                                                 QWidget* parent) {
    ConnectionEditor editor(connection, title, parent);
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    return editor.result();
}
