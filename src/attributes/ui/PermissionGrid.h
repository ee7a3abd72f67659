#pragma once

#include "attributes/ModeChange.h"

#include <QList>
#include <QWidget>

#include <array>

#include <sys/types.h>

class QCheckBox;
class QLineEdit;

// The twelve permission bits as a grid of check boxes (read, write and
// execute for owner, group and others, then set-user-ID, set-group-ID and
// sticky) and as an octal number, kept in step both ways. Shown for several
// items, a bit they do not agree on is partially checked, and its octal digit
// is "?": it stays as each item has it unless the user sets it.
class PermissionGrid : public QWidget {
    Q_OBJECT
public:
    explicit PermissionGrid(QWidget* parent = nullptr);

    // Starts over from the modes of the items shown.
    void setModes(const QList<mode_t>& modes);
    // The bits set differently from how setModes showed them.
    ModeChange change() const;
    // Every bit shown set or clear, whatever the items had; mixed ones are in neither.
    ModeChange shown() const;
    // The octal text the grid stands for: four digits, "?" where mixed.
    QString octal() const;

Q_SIGNALS:
    void changed();

private:
    void gridChanged();
    void octalEdited(const QString& text);
    Qt::CheckState initialState(int bit) const;

    std::array<QCheckBox*, 12> m_boxes{}; // by bit, lowest first (others' execute)
    QLineEdit* m_octal = nullptr;
    mode_t m_allSet = 0; // bits every item has
    mode_t m_anySet = 0; // bits some item has
    bool m_syncing = false;
};
