#pragma once

#include "panels/PanelController.h"
#include "panels/ui/PanelWidgets.h"

#include <QWidget>

class InPlaceRename;
class PanelTableView;
class Preferences;
class QLineEdit;
class QTabBar;
class QToolButton;

// What one panel looks like: its widgets (PanelWidgets) showing its
// PanelController. The tab bar, the path field, the selected row of the
// table, the notice bar and the status line follow the controller; keys,
// clicks, typed paths and the controller's view requests become calls. The
// view owns its controller, which outlives every widget of the view.
class PanelView : public QWidget {
    Q_OBJECT
public:
    // The controller's id and store (see PanelController).
    explicit PanelView(QString id, QWidget* parent = nullptr, Preferences* defaults = nullptr);
    ~PanelView() override;

    PanelController* controller() const { return m_controller; }
    // The table owns the keyboard focus while the panel is used.
    PanelTableView* tableView() const { return m_view.table; }
    QLineEdit* pathField() const { return m_view.pathField; }
    QTabBar* tabBar() const { return m_view.tabBar; }
    PanelFilterField* filterField() const { return m_view.filterField; }
    // The places pull-down; its menu (PlacesMenu) is rebuilt whenever it opens.
    QToolButton* placesButton() const { return m_view.placesButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void carryOut(PanelController::ViewRequest request);
    void focusTable();
    void showCursor();
    void selectionMoved();
    void showPath();
    void showSortOrder();
    void showTabs();
    void pathEntered();

    PanelController* m_controller;
    PanelWidgets m_view;
    InPlaceRename* m_rename = nullptr;
    // Set while the table's selection and the controller's cursor row are
    // being brought together, so that neither echoes the other.
    bool m_syncingCursor = false;
};
