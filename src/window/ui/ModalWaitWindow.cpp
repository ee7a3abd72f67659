/*
 * Shows a fixed-size wait dialog that turns a click or Escape into a cancel request and never
 * closes itself. The caller feeds it progress snapshots through tick() and ends it with done().
 */
#include "window/ui/ModalWaitWindow.h"

#include "tasks/ProgressText.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

ModalWaitWindow::ModalWaitWindow(QString title, std::function<void()> cancel)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_title(std::move(title))
    , m_cancel(std::move(cancel)) {
    setObjectName(QStringLiteral("modalWait"));
    setWindowTitle(QStringLiteral("Quorvane"));
    setWindowModality(Qt::ApplicationModal);
    // The dialog is modal from the start, so input is blocked even while nothing can be seen.
    setWindowOpacity(0.0);
    setFixedSize(360, 84);

    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0); // busy: an endless animation
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 16);

    m_label = new QLabel;
    m_label->setObjectName(QStringLiteral("title"));
    m_label->setTextFormat(Qt::PlainText);
    // Overrides the label's text-based minimum, so a long title cannot demand more room than the
    // row has.
    m_label->setMinimumWidth(1);

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"));
    // Return must not press Cancel by accident.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_cancel(); });

    auto* row = new QHBoxLayout;
    row->addWidget(spinner);
    row->addWidget(m_label, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addLayout(row);
    layout->addWidget(m_cancelButton, 0, Qt::AlignLeft);

    m_label->setText(m_title);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ModalWaitWindow::tick(const OperationProgress::Snapshot& snapshot) {
    if (snapshot.elapsed >= 0.5 && windowOpacity() < 1.0)
        setWindowOpacity(1.0);
    const QString timing = ProgressText::timing(snapshot);
    const QString text = timing.isEmpty() ? m_title : m_title + QStringLiteral("  ") + timing;
    m_label->setToolTip(text);
    // The text gets 360 - 16 - 16 - 16 - 12 = 300 pixels; the tooltip keeps it unshortened.
    m_label->setText(
        m_label->fontMetrics().elidedText(text, Qt::ElideMiddle, width() - 16 - 16 - 16 - 12));
}

// Reads the tooltip because the label itself may be elided; before the first tick the tooltip is
// empty and the title stands in.
QString ModalWaitWindow::labelText() const {
    return m_label->toolTip().isEmpty() ? m_title : m_label->toolTip();
}

// Leaves out QDialog::reject(), which would end the modal loop while the work still runs.
void ModalWaitWindow::reject() {
    m_cancel();
}
