/*
 * Lists the servers that NetworkDiscovery reports and turns the chosen one into a Connection.
 * show() hooks refresh() to the discovery, starts it and blocks in exec() while changes arrive and
 * rebuild the table. A row number in the table is also the index into m_discovery.servers(), so
 * the two must keep the same order. connectSelected() fills m_result and ends the dialog, after
 * which show() stops the discovery and returns the result.
 */
#include "servers/ui/NetworkBrowserWindow.h"

#include "platform/ui/ElidedLabel.h"
#include "servers/LoginName.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

NetworkBrowserWindow::NetworkBrowserWindow(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("networkBrowser"));
    setWindowTitle(QStringLiteral("Network"));
    setModal(true);
    resize(600, 340);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(10);
    m_table = new QTableWidget(0, 3);
    // Tab goes on to the next control, not to the next cell.
    m_table->setTabKeyNavigation(false);
    m_table->setObjectName(QStringLiteral("servers"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Address")});
    // The columns take 230 + 60 + 240 = 530 pixels, within the 568 that the two 16-pixel margins
    // leave of the window's 600.
    m_table->setColumnWidth(0, 230);
    m_table->setColumnWidth(1, 60);
    m_table->setColumnWidth(2, 240);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    stack->addWidget(m_table, 1);

    auto* row = new QHBoxLayout;
    // A sentence, so cut at its end.
    m_status = new ElidedLabel(nullptr, Qt::ElideRight);
    m_status->setText(searching);
    m_status->setObjectName(QStringLiteral("status"));
    QFont small = m_status->font();
    small.setPointSize(11);
    m_status->setFont(small);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    // Gives way first when space is short.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_status, 1);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("button:Close"));
    // Buttons in a dialog are auto-default, so with the focus on Close, Return would otherwise
    // press it instead of Connect.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    m_connect = new QPushButton(QStringLiteral("Connect"));
    m_connect->setObjectName(QStringLiteral("button:Connect"));
    m_connect->setDefault(true);
    // Stays off until updateButton() finds a selected server whose host is known.
    m_connect->setEnabled(false);
    connect(m_connect, &QPushButton::clicked, this, [this] { connectSelected(); });
    row->addWidget(m_connect);
    stack->addLayout(row);

    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] { updateButton(); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { connectSelected(); });
    m_table->setFocus();
}

NetworkBrowserWindow::~NetworkBrowserWindow() {
    // Silenced before stop(), so that a change reported while stopping cannot rebuild the table of
    // a window being destroyed.
    m_discovery.onChange = [] {};
    m_discovery.stop();
}

std::optional<Connection> NetworkBrowserWindow::show() {
    // The callback holds a guarded pointer, so a call that comes after the window is gone does
    // nothing.
    QPointer<NetworkBrowserWindow> self(this);
    m_discovery.onChange = [self] {
        if (self)
            self->refresh();
    };
    // Started only once onChange is set, or the first servers found could go unnoticed.
    m_discovery.start();
    // After six seconds the hint replaces the searching text, but only if there is neither a
    // server nor a failure to show. With the window as context, the timer dies with it.
    QTimer::singleShot(6000, this, [this] {
        if (m_discovery.servers().isEmpty() && !m_discovery.failure())
            m_status->setText(nothingFound);
    });
    exec();
    m_discovery.stop();
    hide();
    return m_result;
}

int NetworkBrowserWindow::selectedRow() const {
    const QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges();
    if (ranges.isEmpty())
        return -1;
    const int row = ranges.first().topRow();
    // The discovery's list may already be shorter than the table, so a row past its end counts as
    // no selection. Callers may use any row from 0 up as an index.
    return row < int(m_discovery.servers().size()) ? row : -1;
}

void NetworkBrowserWindow::refresh() {
    // Read before the rows change, as setRowCount() can drop the selection.
    const int remembered = selectedRow();
    const QList<NetworkDiscovery::Server>& servers = m_discovery.servers();
    m_table->clearContents();
    m_table->setRowCount(int(servers.size()));
    for (int i = 0; i < int(servers.size()); ++i) {
        const NetworkDiscovery::Server& s = servers[i];
        QString address = QStringLiteral("resolving\u2026");
        // Without a host the server is listed but cannot be connected to yet. The port is added
        // only when it differs from the default of the server's kind.
        if (s.host) {
            address = *s.host;
            if (s.port != Connection::defaultPort(s.kind))
                address += QLatin1Char(':') + QString::number(s.port);
        }
        m_table->setItem(i, 0, new QTableWidgetItem(s.name));
        m_table->setItem(i, 1, new QTableWidgetItem(Connection::rawText(s.kind).toUpper()));
        m_table->setItem(i, 2, new QTableWidgetItem(address));
    }
    if (!servers.isEmpty()) {
        // With nothing selected, -1 becomes 0 and the first server is chosen; a selected row 2 of
        // 5 stays row 2.
        const int row = std::min(std::max(remembered, 0), int(servers.size()) - 1);
        m_table->selectRow(row);
        // A failure is shown in place of the count even when servers were found.
        m_status->setText(m_discovery.failure()
                              ? *m_discovery.failure()
                              : QString::number(servers.size()) +
                                    QStringLiteral(" server(s) found. Only servers that announce "
                                                   "themselves (DNS-SD / avahi) appear here."));
    } else {
        m_status->setText(m_discovery.failure() ? *m_discovery.failure() : searching);
    }
    // Needed even if the selection stays the same: no selection signal comes then, yet the
    // selected server's host may just have been resolved.
    updateButton();
}

void NetworkBrowserWindow::updateButton() {
    const int row = selectedRow();
    m_connect->setEnabled(row >= 0 && m_discovery.servers()[row].host.has_value());
}

void NetworkBrowserWindow::connectSelected() {
    const int row = selectedRow();
    // A double click gets here even while the Connect button is disabled, so the button's
    // condition is tested again.
    if (row < 0 || !m_discovery.servers()[row].host)
        return;
    const NetworkDiscovery::Server& s = m_discovery.servers()[row];
    Connection c;
    c.name = s.name;
    c.kind = s.kind;
    c.host = *s.host;
    c.port = s.port;
    c.user = currentLoginName();
    // Stored before accept(), as show() reads it once exec() returns.
    m_result = c;
    accept();
}
