/*
 * Creates and styles the widgets of one panel, stacks them in a vertical layout and later updates
 * what they show. Small helpers make one widget each, and build() calls them from top to bottom,
 * creating the table before the delegate and the filter field that need it. The result is a struct
 * of plain pointers: Qt's parent and child tree owns the widgets, so copies of the struct stay
 * valid only as long as the panel's widgets do. The show functions are const because they change
 * the widgets and not the pointers.
 */
#include "panels/ui/PanelWidgets.h"

#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "panels/ui/FileCellDelegate.h"
#include "panels/ui/PanelFilterField.h"
#include "panels/ui/PanelTableView.h"
#include "platform/ui/ElidedLabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Widths and minimum widths of the four columns, in column order.
constexpr int columnWidths[][2] = {{260, 120}, {60, 40}, {84, 60}, {124, 100}};

// The tab bar takes no focus, so clicking a tab does not take the keyboard away from the table.
QTabBar* makeTabBar(QWidget* parent) {
    auto* tabBar = new QTabBar(parent);
    tabBar->setFocusPolicy(Qt::NoFocus);
    tabBar->setExpanding(false);
    tabBar->setDrawBase(false);
    QFont small = tabBar->font();
    small.setPointSize(11);
    tabBar->setFont(small);
    return tabBar;
}

QToolButton* makePlacesButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setFixedWidth(40);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon::fromTheme(QStringLiteral("drive-harddisk")));
    button->setAccessibleName(QStringLiteral("Places"));
    return button;
}

QLineEdit* makePathField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setAutoFillBackground(true);
    QFont font = field->font();
    font.setPointSize(12);
    font.setWeight(QFont::Medium);
    field->setFont(font);
    return field;
}

// The width the longest text a column commonly shows needs in the table's
// font, with the margins a cell draws its text in: widths in pixels alone
// cut dates and sizes short under a larger desktop font.
int textWidth(const QTableView* table, int column) {
    // Only the size and date columns are measured from samples. Other columns return 0, which lets
    // the fixed width win in setUpTable().
    QStringList samples;
    if (column == PanelModel::sizeColumn)
        samples = {QStringLiteral("999 bytes"), QStringLiteral("999.99 GB"),
                   QStringLiteral("broken link")};
    else if (column == PanelModel::dateColumn)
        samples = {QStringLiteral("2088-08-28 20:58")};
    else
        return 0;
    const QFontMetrics metrics(table->font());
    int widest = 0;
    for (const QString& text : samples)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // Qt's item views inset cell text by the focus frame margin plus one pixel, so the same sum is
    // used here.
    const int margin =
        table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    // The margin counts on both sides, with 6 pixels to spare. If the widest sample takes 130
    // pixels and the margin is 3, the column needs 130 + 6 + 6 = 142.
    return widest + 2 * margin + 6;
}

// The model has to be set first: the header has no sections to size until the model supplies its
// columns.
void setUpTable(PanelTableView* table, PanelModel* model) {
    table->setModel(model);
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab is not used to walk through the cells, which leaves the key free for moving between
    // widgets.
    table->setTabKeyNavigation(false);
    table->setIconSize(QSize(16, 16));
    table->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Fixed row heights keep a 100,000-row table from measuring every row.
    QHeaderView* rows = table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The low minimum keeps one derived from the style or font from overriding the 20-pixel rows
    // set next.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(20);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    // A header has one minimum for all its sections, so it takes the smallest in the table, 40.
    // The name column gets its own larger minimum, 120, at the end.
    header->setMinimumSectionSize(columnWidths[1][1]);
    header->setStretchLastSection(false);
    for (int c = 0; c < PanelModel::columnCount_; ++c) {
        header->setSectionResizeMode(c, c == 0 ? QHeaderView::Fixed : QHeaderView::Interactive);
        // The listed width is a floor that a large font can raise: a date needing 142 pixels gets
        // 142 instead of 124, while one needing 110 keeps 124.
        header->resizeSection(c, std::max(columnWidths[c][0], textWidth(table, c)));
    }
    table->setNameColumnMinimum(columnWidths[0][1]);
}

QLabel* makeNoticeBar(QWidget* parent) {
    auto* bar = new QLabel(parent);
    bar->setObjectName(QStringLiteral("notice"));
    // Folder names are shown as they are, never read as markup.
    bar->setTextFormat(Qt::PlainText);
    bar->setWordWrap(true);
    // An ignored horizontal size hint lets a long notice wrap within the panel's width instead of
    // forcing the panel wider.
    bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The colours of a tooltip: set apart from the rows and the status line
    // in light and dark palettes alike.
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::ToolTipBase);
    bar->setForegroundRole(QPalette::ToolTipText);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->hide();
    return bar;
}

QLabel* makeStatusLabel(QWidget* parent) {
    auto* label = new ElidedLabel(parent);
    label->setObjectName(QStringLiteral("status"));
    QFont font = label->font();
    font.setPointSize(11);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    // As with the notice bar, a long status text must not widen the panel.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setContentsMargins(2, 0, 2, 0);
    return label;
}
} // namespace

// Meant to run once per panel, because the layout installs itself on the panel when constructed
// and a widget holds only one layout.
PanelWidgets PanelWidgets::build(QWidget& panel, PanelController& controller) {
    PanelWidgets w;
    panel.setMinimumWidth(260);
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(3);

    w.tabBar = makeTabBar(&panel);
    layout->addWidget(w.tabBar);

    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(4);
    w.placesButton = makePlacesButton(&panel);
    pathRow->addWidget(w.placesButton);
    w.pathField = makePathField(&panel);
    pathRow->addWidget(w.pathField, 1);
    layout->addLayout(pathRow);

    w.table = new PanelTableView(controller, &panel);
    setUpTable(w.table, controller.model());
    // setItemDelegate() does not take ownership, so the delegate is made a child of the table and
    // is deleted with it.
    w.cells = new FileCellDelegate(w.table);
    w.table->setItemDelegate(w.cells);
    // The stretch factor gives the table the spare height; the rows around it keep their natural
    // heights.
    layout->addWidget(w.table, 1);

    w.filterField = new PanelFilterField(controller, w.table, &panel);
    layout->addWidget(w.filterField);

    w.noticeBar = makeNoticeBar(&panel);
    layout->addWidget(w.noticeBar);

    w.statusLabel = makeStatusLabel(&panel);
    layout->addWidget(w.statusLabel);
    return w;
}

void PanelWidgets::showTabs(const QList<PanelTab>& tabs, int index) const {
    // Adding, removing and selecting tabs make QTabBar emit currentChanged(). Blocked here, these
    // updates cannot be mistaken for the user picking a tab.
    const QSignalBlocker blocker(tabBar);
    // Tabs are reused rather than rebuilt. Going from 5 to 3 removes the last two, and the loop
    // below then relabels the remaining three.
    while (tabBar->count() > tabs.size())
        tabBar->removeTab(tabBar->count() - 1);
    while (tabBar->count() < tabs.size())
        tabBar->addTab(QString());
    for (int i = 0; i < tabs.size(); ++i) {
        const Location& url = tabs[i].url;
        QString label;
        // A root folder has no last component to show, so it is labelled with its host, or with
        // "/" when there is no host.
        if (url.path() == "/" || url.path().isEmpty())
            label = url.host().isEmpty() ? QStringLiteral("/") : url.host();
        else
            label = QString::fromUtf8(url.lastComponent());
        tabBar->setTabText(i, label);
    }
    tabBar->setCurrentIndex(index);
    tabBar->setVisible(tabs.size() >= 2);
}

void PanelWidgets::showActive(bool active) const {
    // Colours come from the application's palette, since the field's own was overwritten by the
    // previous call. Starting from the field's palette keeps its other roles.
    QPalette palette = pathField->palette();
    const QPalette app = QApplication::palette();
    palette.setColor(QPalette::Base, app.color(active ? QPalette::Highlight : QPalette::Window));
    palette.setColor(QPalette::Text,
                     app.color(active ? QPalette::HighlightedText : QPalette::PlaceholderText));
    pathField->setPalette(palette);
    cells->setActivePanel(active);
    // Changing the delegate's state does not repaint the cells by itself, so the viewport is asked
    // to.
    table->viewport()->update();
}

void PanelWidgets::showNotice(const QString& text) const {
    noticeBar->setText(text);
    noticeBar->setVisible(!text.isEmpty());
}
