/*
 * Moves the panel's cursor to a file name as the user types it, showing the typed text in a small
 * field over the bottom of the table. The field is only a display: it takes no focus, and text
 * arrives through type() and backspace(). Both update m_text, ask find() for a row and call
 * show(), which also restarts the pause timer. The search ends through close() when that timer
 * runs out, the model resets or the table loses focus.
 */
#include "panels/ui/QuickSearch.h"

#include "panels/PanelController.h"
#include "panels/PanelModel.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLineEdit>

#include <algorithm>

namespace {
// Space between the field and the edges of the table.
constexpr int margin = 4;

QString nameAt(const PanelModel& model, int row) {
    return QString::fromUtf8(model.item(row).name);
}
} // namespace

QuickSearch::QuickSearch(PanelController& panel, QAbstractScrollArea* table)
    : QObject(table)
    , m_panel(panel)
    , m_table(table)
    , m_field(new QLineEdit(table)) {
    m_field->setReadOnly(true);
    m_field->setFocusPolicy(Qt::NoFocus);
    m_field->setAccessibleName(QStringLiteral("Quick search"));
    m_field->hide();
    m_pause.setSingleShot(true);
    m_pause.setInterval(pauseMs);
    connect(&m_pause, &QTimer::timeout, this, &QuickSearch::close);
    // A new listing or leaving the table ends the search.
    connect(panel.model(), &QAbstractItemModel::modelReset, this, &QuickSearch::close);
    table->installEventFilter(this);
}

// With `after` at 0 or more, finds the next name starting with the typed text; otherwise the first
// exact match, or failing that the first prefix match. Case is ignored and the parent row is
// skipped.
int QuickSearch::find(const PanelModel& model, const QString& typed, int after) {
    const int count = model.count();
    if (typed.isEmpty() || count == 0)
        return -1;
    if (after >= 0) {
        for (int step = 1; step <= count; ++step) {
            // The search wraps and tries the starting row last: with 5 rows and `after` 3, the
            // order is 4, 0, 1, 2, 3.
            const int row = (after + step) % count;
            if (!model.isParentRow(row) &&
                nameAt(model, row).startsWith(typed, Qt::CaseInsensitive))
                return row;
        }
        return -1;
    }
    int prefix = -1;
    for (int row = 0; row < count; ++row) {
        if (model.isParentRow(row))
            continue;
        const QString name = nameAt(model, row);
        if (name.compare(typed, Qt::CaseInsensitive) == 0)
            return row;
        // Only the first prefix match is kept while the loop goes on looking for an exact one.
        // Typing "notes" with "notes.txt" in row 0 and "notes" in row 1 gives row 1.
        if (prefix < 0 && name.startsWith(typed, Qt::CaseInsensitive))
            prefix = row;
    }
    return prefix;
}

void QuickSearch::type(const QString& text) {
    if (text.isEmpty())
        return;
    const PanelModel& model = *m_panel.model();
    const QString longer = m_text + text;
    int row = find(model, longer);
    // The same letter again steps on when no name starts with it twice.
    if (row < 0 && m_text.size() == 1 && text.compare(m_text, Qt::CaseInsensitive) == 0) {
        // m_text stays one letter long, so further presses keep stepping. Without a cursor, max()
        // turns -1 into 0, as a negative row would select the other mode of find().
        row = find(model, m_text, std::max(0, m_panel.cursorRow()));
        if (row >= 0) {
            m_panel.moveCursor(row);
            show(true);
            return;
        }
    }
    // Text that matches nothing is kept as well: the cursor stays put and backspace() can shorten
    // the text again.
    m_text = longer;
    if (row >= 0)
        m_panel.moveCursor(row);
    show(row >= 0);
}

// Returns false when no search is open, telling the caller the key was not used.
bool QuickSearch::backspace() {
    if (!isOpen())
        return false;
    m_text.chop(1);
    if (m_text.isEmpty()) {
        close();
        return true;
    }
    const int row = find(*m_panel.model(), m_text);
    if (row >= 0)
        m_panel.moveCursor(row);
    show(row >= 0);
    return true;
}

void QuickSearch::close() {
    m_pause.stop();
    m_text.clear();
    m_field->hide();
}

bool QuickSearch::isOpen() const {
    // isVisible() is also false while a parent widget is hidden, so remaining text counts as an
    // open search too.
    return m_field->isVisible() || !m_text.isEmpty();
}

void QuickSearch::show(bool found) {
    m_field->setText(m_text);
    // Text nothing matches is shown in the secondary colour.
    QPalette palette = m_table->palette();
    if (!found)
        palette.setColor(QPalette::Text, palette.color(QPalette::PlaceholderText));
    m_field->setPalette(palette);
    place();
    m_field->show();
    m_field->raise();
    m_pause.start();
}

// The field fits the text plus room for four letters, is at least 12 letters wide, and stays
// within the table's margins.
void QuickSearch::place() {
    const QRect area = m_table->viewport()->geometry();
    const int width =
        std::min(area.width() - 2 * margin,
                 std::max(m_field->fontMetrics().horizontalAdvance(m_text + QStringLiteral("MMMM")),
                          m_field->fontMetrics().horizontalAdvance(QStringLiteral("M")) * 12));
    const int height = m_field->sizeHint().height();
    // bottom() is the last pixel row inside the area, hence the + 1. With bottom 199 and height 24
    // the field starts at 172 and ends at 195, leaving 4 pixels below.
    m_field->setGeometry(area.left() + margin, area.bottom() - height - margin + 1,
                         std::max(1, width), height);
}

bool QuickSearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table) {
        if (event->type() == QEvent::FocusOut)
            close();
        else if (event->type() == QEvent::Resize && m_field->isVisible())
            place();
    }
    return QObject::eventFilter(watched, event);
}
