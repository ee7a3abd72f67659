#pragma once

#include "panels/PanelTab.h"

#include <QList>

class FileCellDelegate;
class PanelController;
class PanelFilterField;
class PanelTableView;
class QLabel;
class QWidget;
class QLineEdit;
class QTabBar;
class QToolButton;

// The widgets of one panel, top to bottom: the tab bar, the places button
// beside the path field, the file table, the quick filter's field (hidden
// until it is opened), the notice bar (hidden until the
// panel has something to announce, see PanelNotice) and the status line.
// Building them lays them out in `panel`; the view connects their signals
// itself.
struct PanelWidgets {
    QTabBar* tabBar = nullptr;
    QToolButton* placesButton = nullptr;
    QLineEdit* pathField = nullptr;
    PanelTableView* table = nullptr;
    FileCellDelegate* cells = nullptr;
    PanelFilterField* filterField = nullptr;
    QLabel* noticeBar = nullptr;
    QLabel* statusLabel = nullptr;

    static PanelWidgets build(QWidget& panel, PanelController& controller);

    // One tab per entry, labelled with its folder's name; hidden while there
    // is a single tab.
    void showTabs(const QList<PanelTab>& tabs, int index) const;
    // Colours the path field, and draws the table's cursor, as the active or
    // an inactive panel.
    void showActive(bool active) const;
    // Shows `text` in the notice bar; an empty text hides the bar.
    void showNotice(const QString& text) const;
};
