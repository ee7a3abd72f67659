#pragma once

#include "checksums/ChecksumReport.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// The verdict of every file a checksum file lists, the counts above them and
// the improperly formatted lines below. Shows a finished report; it changes
// nothing, so several can stay open.
class ChecksumResultsWindow : public QDialog {
    Q_OBJECT
public:
    ChecksumResultsWindow(const QString& checksumFile, const ChecksumReport& report,
                          QWidget* parent = nullptr);

    const ChecksumReport& report() const { return m_report; }

private:
    ChecksumReport m_report;
    QLabel* m_summary = nullptr;
    QTableWidget* m_results = nullptr;
};
