#pragma once

#include "servers/Connection.h"
#include "servers/NetworkDiscovery.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

// The live list of file servers announcing themselves on the local network.
// Connect makes a new, unsaved connection for the chosen, resolved server.
class NetworkBrowserWindow : public QDialog {
    Q_OBJECT
public:
    explicit NetworkBrowserWindow(QWidget* parent = nullptr);
    ~NetworkBrowserWindow() override;

    // Runs modally; the connection for the chosen server, or absent.
    std::optional<Connection> show();

    static inline const QString searching = QStringLiteral("Searching the local network\u2026");
    static inline const QString nothingFound =
        QStringLiteral("Nothing found yet. If you expect servers, check that the avahi-daemon "
                       "service is running and that the firewall lets mDNS through (UDP port "
                       "5353), or add the server by address.");

    QTableWidget* table() const { return m_table; }
    QLabel* status() const { return m_status; }
    QPushButton* connectButton() const { return m_connect; }
    NetworkDiscovery& discovery() { return m_discovery; }

    void refresh();
    void connectSelected();

private:
    void updateButton();
    int selectedRow() const;

    NetworkDiscovery m_discovery;
    QTableWidget* m_table;
    QLabel* m_status;
    QPushButton* m_connect;
    std::optional<Connection> m_result;
};
