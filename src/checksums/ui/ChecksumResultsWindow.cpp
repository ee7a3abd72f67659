/*
 * Builds a dialog from a finished report: a bold summary, a table with one row per result in the
 * report's order and, if there are any, the improper lines. Everything is laid out in the
 * constructor from the report passed in, and a copy is kept for report(), so the caller's may go
 * away. The widgets are created without a parent and get one when the layout takes them in, so the
 * dialog deletes them.
 */
#include "checksums/ui/ChecksumResultsWindow.h"

#include "checksums/ChecksumLine.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Names at most the first 20 numbers: 25 lines give 20 of them and a closing ellipsis. The choice
// of singular or plural goes by the full count.
QString linesText(const QList<int>& lines) {
    QStringList numbers;
    for (int line : lines.mid(0, 20))
        numbers << QString::number(line);
    QString text = (lines.size() == 1 ? QStringLiteral("Improperly formatted line: ")
                                      : QStringLiteral("Improperly formatted lines: ")) +
                   numbers.join(QStringLiteral(", "));
    if (lines.size() > 20)
        text += QStringLiteral(", \u2026");
    return text;
}

} // namespace

ChecksumResultsWindow::ChecksumResultsWindow(const QString& checksumFile,
                                             const ChecksumReport& report, QWidget* parent)
    : QDialog(parent)
    , m_report(report) {
    setWindowTitle(QStringLiteral("Verify Checksums \u2014 ") + checksumFile);
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(ChecksumAlgorithms::title(report.algorithm) + QStringLiteral(": ") +
                           report.summary());
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    // This is a copy of the label's font, so it has to be set back for the bold to take effect.
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    layout->addWidget(m_summary);

    m_results = new QTableWidget(int(report.results.size()), 2);
    m_results->setObjectName(QStringLiteral("results"));
    m_results->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Result")});
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_results->verticalHeader()->hide();
    // The name column takes the width that the result column leaves.
    m_results->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_results->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    for (int row = 0; row < report.results.size(); ++row) {
        const ChecksumReport::Result& result = report.results[row];
        // Escaped as the tools show it, so a line feed in a name stays on
        // its row; undecodable bytes show as replacement characters.
        auto* name =
            new QTableWidgetItem(QString::fromUtf8(ChecksumLine::escapedName(result.name)));
        QString verdict = ChecksumReport::text(result.verdict);
        // A file that could not be read shows its reason behind the word, after "UNREADABLE: ";
        // the other verdicts come without a detail.
        if (!result.detail.isEmpty())
            verdict += QStringLiteral(": ") + result.detail;
        auto* text = new QTableWidgetItem(verdict);
        if (result.verdict != ChecksumReport::Verdict::ok) {
            QFont font = text->font();
            font.setBold(true);
            text->setFont(font);
        }
        // The table takes ownership of both items.
        m_results->setItem(row, 0, name);
        m_results->setItem(row, 1, text);
    }
    layout->addWidget(m_results);

    if (!report.improperLines.isEmpty()) {
        auto* improper = new QLabel(linesText(report.improperLines));
        improper->setObjectName(QStringLiteral("improper"));
        improper->setWordWrap(true);
        layout->addWidget(improper);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role, so its click arrives as rejected() and accepted() needs no
    // connection.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 420);
}
