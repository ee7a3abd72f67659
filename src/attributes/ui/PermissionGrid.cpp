/*
 * Keeps twelve check boxes and an octal field in step. setModes() records which bits all items and
 * which bits some items have, and those two masks decide how a bit is first shown and what
 * change() later counts as different. A click goes through gridChanged(), which rewrites the
 * number; typing goes through octalEdited(), which sets the boxes. While code sets several boxes,
 * m_syncing silences gridChanged(), so changed() is emitted once, after the whole update.
 */
#include "attributes/ui/PermissionGrid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {
mode_t bitAt(int index) {
    return mode_t(1) << index;
}
} // namespace

PermissionGrid::PermissionGrid(QWidget* parent)
    : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    const QStringList columns{QStringLiteral("Read"), QStringLiteral("Write"),
                              QStringLiteral("Execute")};
    const QStringList rows{QStringLiteral("Owner"), QStringLiteral("Group"),
                           QStringLiteral("Others")};
    const QStringList rowNames{QStringLiteral("owner"), QStringLiteral("group"),
                               QStringLiteral("others")};
    const QStringList columnNames{QStringLiteral("Read"), QStringLiteral("Write"),
                                  QStringLiteral("Execute")};
    for (int column = 0; column < 3; ++column)
        grid->addWidget(new QLabel(columns[column], this), 0, column + 1, Qt::AlignCenter);
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(rows[row], this), row + 1, 0);
        for (int column = 0; column < 3; ++column) {
            auto* box = new QCheckBox(this);
            box->setObjectName(rowNames[row] + columnNames[column]);
            box->setAccessibleName(rows[row] + QLatin1Char(' ') + columns[column].toLower());
            grid->addWidget(box, row + 1, column + 1, Qt::AlignCenter);
            // Owner read is bit 8, others execute bit 0.
            m_boxes[std::size_t(8 - row * 3 - column)] = box;
        }
    }
    const QStringList specials{QStringLiteral("Set user ID"), QStringLiteral("Set group ID"),
                               QStringLiteral("Sticky")};
    const QStringList specialNames{QStringLiteral("setUserID"), QStringLiteral("setGroupID"),
                                   QStringLiteral("sticky")};
    // The special bits run from 11 (set user ID) down to 9 (sticky), the order in which they stand
    // in the leading octal digit.
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(specials[i], this);
        box->setObjectName(specialNames[i]);
        grid->addWidget(box, 4, i + 1);
        m_boxes[std::size_t(11 - i)] = box;
    }
    grid->addWidget(new QLabel(QStringLiteral("Octal:"), this), 5, 0);
    m_octal = new QLineEdit(this);
    m_octal->setObjectName(QStringLiteral("octal"));
    m_octal->setMaxLength(4);
    m_octal->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-7?]{0,4}")), m_octal));
    m_octal->setToolTip(QStringLiteral("Three or four octal digits; \u201C?\u201D leaves those "
                                       "bits as each item has them"));
    grid->addWidget(m_octal, 5, 1, 1, 2);
    for (QCheckBox* box : m_boxes)
        connect(box, &QCheckBox::stateChanged, this, &PermissionGrid::gridChanged);
    // textEdited is emitted for typing only, not for setText(), so a number written from the grid
    // does not come back as an edit.
    connect(m_octal, &QLineEdit::textEdited, this, &PermissionGrid::octalEdited);
    // A number left unfinished gives way to what the grid holds.
    connect(m_octal, &QLineEdit::editingFinished, this, [this] { m_octal->setText(octal()); });
    // Gives boxes and number a defined state before the first real modes arrive.
    setModes({0});
}

Qt::CheckState PermissionGrid::initialState(int bit) const {
    if (m_allSet & bitAt(bit))
        return Qt::Checked;
    return (m_anySet & bitAt(bit)) ? Qt::PartiallyChecked : Qt::Unchecked;
}

void PermissionGrid::setModes(const QList<mode_t>& modes) {
    m_allSet = 07777;
    m_anySet = 0;
    for (const mode_t mode : modes) {
        m_allSet &= mode;
        m_anySet |= mode & 07777;
    }
    // Without a mode to narrow it, m_allSet would still hold all twelve bits and show them
    // checked.
    if (modes.isEmpty())
        m_allSet = 0;
    m_syncing = true;
    for (int bit = 0; bit < 12; ++bit) {
        const Qt::CheckState state = initialState(bit);
        // Only a mixed bit gets the third state, so clicking can bring back "leave as it is"
        // there, while a bit the items agree on toggles between set and clear.
        m_boxes[std::size_t(bit)]->setTristate(state == Qt::PartiallyChecked);
        m_boxes[std::size_t(bit)]->setCheckState(state);
    }
    m_syncing = false;
    m_octal->setText(octal());
    Q_EMIT changed();
}

ModeChange PermissionGrid::change() const {
    ModeChange change;
    for (int bit = 0; bit < 12; ++bit) {
        const Qt::CheckState state = m_boxes[std::size_t(bit)]->checkState();
        // A checked bit counts unless every item had it, an unchecked one if some item had it.
        // After 0644 and 0600, checking group read puts 0040 into on, though one item has it
        // already; partially checked bits go into neither set.
        if (state == Qt::Checked && !(m_allSet & bitAt(bit)))
            change.on |= bitAt(bit);
        else if (state == Qt::Unchecked && (m_anySet & bitAt(bit)))
            change.off |= bitAt(bit);
    }
    return change;
}

ModeChange PermissionGrid::shown() const {
    ModeChange shown;
    for (int bit = 0; bit < 12; ++bit) {
        const Qt::CheckState state = m_boxes[std::size_t(bit)]->checkState();
        if (state == Qt::Checked)
            shown.on |= bitAt(bit);
        else if (state == Qt::Unchecked)
            shown.off |= bitAt(bit);
    }
    return shown;
}

QString PermissionGrid::octal() const {
    QString text;
    // Digit 3 holds the special bits and digit 0 those of others. Within a digit the highest bit
    // comes first, so read and execute without write build up as 1, 2, 5. One mixed bit turns the
    // whole digit into "?".
    for (int digit = 3; digit >= 0; --digit) {
        int value = 0;
        bool mixed = false;
        for (int i = 2; i >= 0; --i) {
            const Qt::CheckState state = m_boxes[std::size_t(digit * 3 + i)]->checkState();
            mixed = mixed || state == Qt::PartiallyChecked;
            value = value * 2 + (state == Qt::Checked ? 1 : 0);
        }
        text += mixed ? QChar(u'?') : QChar(u'0' + value);
    }
    return text;
}

void PermissionGrid::gridChanged() {
    if (m_syncing)
        return;
    m_octal->setText(octal());
    Q_EMIT changed();
}

// Leaves the typed text alone, so the cursor is not disturbed; editingFinished later writes the
// four-digit form.
void PermissionGrid::octalEdited(const QString& typed) {
    // Three digits are a mode without the special bits, as chmod reads them.
    if (typed.size() < 3)
        return;
    const QString text = typed.size() == 3 ? QStringLiteral("0") + typed : typed;
    m_syncing = true;
    for (int digit = 0; digit < 4; ++digit) {
        // The rightmost character belongs to digit 0. Typing 755 becomes "0755", and its last 5
        // (binary 101) sets bits 0 and 2, execute and read for others.
        const QChar character = text[3 - digit];
        for (int i = 0; i < 3; ++i) {
            const int bit = digit * 3 + i;
            QCheckBox* box = m_boxes[std::size_t(bit)];
            // "?" returns the three bits to how setModes() showed them, which for a single item
            // means its own bits, not a mixed state.
            if (character == u'?')
                box->setCheckState(initialState(bit));
            else
                box->setCheckState(((character.unicode() - u'0') >> i) & 1 ? Qt::Checked
                                                                           : Qt::Unchecked);
        }
    }
    m_syncing = false;
    Q_EMIT changed();
}
