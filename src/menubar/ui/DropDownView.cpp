/*
 * Paints the entries of the bar's open menu and passes pointer input on to the bar's model. It
 * keeps no entries or highlight of its own: painting and hit testing both read the model and use
 * DropDownGeometry with the current width, so the row hit is the row drawn. The mouse handlers
 * never repaint; that is requested by MenuBar::redraw() and DropPanel::showAt().
 */
#include "menubar/ui/DropDownView.h"

#include "menubar/DropDownGeometry.h"
#include "menubar/ui/MenuBar.h"
#include "menubar/ui/MenuBarColors.h"
#include "menubar/ui/MenuBarMetrics.h"
#include "menubar/ui/MenuText.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

DropDownView::DropDownView(MenuBar& bar, QWidget* parent)
    : QWidget(parent)
    , m_bar(bar) {
    // Without tracking, Qt sends moves only while a button is held, and the highlight has to
    // follow a bare pointer too.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

std::optional<int> DropDownView::row(const QPoint& point) const {
    return DropDownGeometry::row(m_bar.model().entries(), width(), point);
}

void DropDownView::paintEvent(QPaintEvent*) {
    const MenuBarModel& model = m_bar.model();
    const MenuBarColors colors = MenuBarColors::of(palette());
    const QFont font = MenuBarMetrics::font();
    const QFontMetricsF metrics(font);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<DropDownEntry>& entries = model.entries();
    for (int i = 0; i < entries.size(); ++i) {
        const DropDownEntry& entry = entries[i];
        const QRect rect = DropDownGeometry::rowRect(entries, i, width());
        if (entry.item.separator) {
            // A line one unit high, centred in its row and inset 10 at both sides: in a row 11
            // high it starts 5 below the top.
            painter.fillRect(QRectF(10, rect.top() + (rect.height() - 1) / 2.0, width() - 20, 1),
                             colors.separator);
            continue;
        }
        const bool highlighted = model.highlighted() == i;
        if (highlighted) {
            painter.setPen(Qt::NoPen);
            // A disabled entry can be highlighted too, but gets the faint fill, and its text keeps
            // the disabled colour because that case is tested first below.
            painter.setBrush(entry.enabled ? colors.selectedContentBackground
                                           : colors.quaternaryLabel);
            painter.drawRoundedRect(QRectF(rect).adjusted(5, 0, -5, 0), 4, 4);
        }
        const QColor text = !entry.enabled ? colors.tertiaryLabel
                            : highlighted  ? colors.alternateSelectedText
                                           : colors.label;
        // The mark sits in the 24 units left of the title, which MenuBarMetrics::fittingSize()
        // reserves whether or not an entry is checked.
        if (entry.checked)
            MenuText::draw(painter, font, QStringLiteral("\u2713"), 9, rect, text);
        MenuText::draw(painter, font, entry.item.title, 24, rect, text,
                       model.showsMnemonics()
                           ? MenuMnemonics::span(entry.item.title, entry.mnemonic)
                           : std::nullopt);
        if (!entry.shortcut.isEmpty()) {
            const QColor shortcut = !entry.enabled ? colors.tertiaryLabel
                                    : highlighted  ? colors.alternateSelectedText
                                                   : colors.secondaryLabel;
            // Aligned by its right end, 14 short of the edge: in a row 200 wide starting at 0, a
            // text 30 wide starts at 156.
            const qreal x =
                rect.x() + rect.width() - 14 - metrics.horizontalAdvance(entry.shortcut);
            MenuText::draw(painter, font, entry.shortcut, x, rect, shortcut);
        }
    }
}

void DropDownView::mouseMoveEvent(QMouseEvent* event) {
    m_bar.model().highlight(row(event->position().toPoint()));
}

void DropDownView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A release over a separator has no row, so nothing is chosen.
    if (const std::optional<int> entry = row(event->position().toPoint()))
        m_bar.model().choose(*entry);
}

void DropDownView::leaveEvent(QEvent*) {
    // No further moves arrive once the pointer is outside, so the last row would otherwise stay
    // highlighted.
    m_bar.model().highlight(std::nullopt);
}
