/*
 * Lets the user pick one application from a list, with those for the file's type first and the
 * rest under a heading. List rows carry an index into m_applications, and chosen() turns the
 * current row back into an application. Open is enabled only while that gives a result.
 */
#include "window/ui/OpenWithDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Holds the index into m_applications. The heading has no such value, which is how it is told
// apart from an application.
constexpr int applicationRole = Qt::UserRole + 1;

// A picture path that does not exist gives an empty icon, while an unknown theme name falls back
// to the generic program icon.
QIcon iconOf(const DesktopEntry& entry) {
    // Icon= is a theme name, or an absolute path to a picture.
    if (entry.icon.startsWith(u'/'))
        return QFileInfo::exists(entry.icon) ? QIcon(entry.icon) : QIcon();
    return QIcon::fromTheme(entry.icon,
                            QIcon::fromTheme(QStringLiteral("application-x-executable")));
}
} // namespace

OpenWithDialog::OpenWithDialog(const QString& fileName, const QList<DesktopApplication>& forType,
                               const QList<DesktopApplication>& others, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Open With"));
    setObjectName(QStringLiteral("openWith"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Open “%1” with:").arg(fileName), this);
    // Keeps a file name that looks like markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    m_list = new QListWidget(this);
    m_list->setIconSize(QSize(24, 24));
    m_list->setMinimumSize(360, 300);
    layout->addWidget(m_list);

    const auto add = [this](const DesktopApplication& application) {
        const QString title =
            application.entry.name.isEmpty() ? application.id : application.entry.name;
        auto* item = new QListWidgetItem(iconOf(application.entry), title, m_list);
        // The size is read before the append below, so it is the index this application is about
        // to get. Row numbers would not do: after two matching applications the heading takes row
        // 2, and the next application has row 3 but index 2.
        item->setData(applicationRole, int(m_applications.size()));
        item->setToolTip(application.id);
        m_applications << application;
    };
    for (const DesktopApplication& application : forType)
        add(application);
    if (!others.isEmpty()) {
        auto* heading = new QListWidgetItem(QStringLiteral("Other Applications"), m_list);
        // Without flags the heading can be neither selected nor activated.
        heading->setFlags(Qt::NoItemFlags);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        for (const DesktopApplication& application : others)
            add(application);
    }

    auto* buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (item->flags() & Qt::ItemIsSelectable)
            accept();
    });
    // Connected after m_open is created, since the handler uses it and the selection below
    // triggers it.
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this] { m_open->setEnabled(chosen().has_value()); });
    // Selects the first real application. With none for the type, row 0 is the heading and row 1
    // is taken.
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(applicationRole).isValid()) {
            m_list->setCurrentRow(row);
            break;
        }
    }
    // Covers an empty list, where no row becomes current and the signal above never fires.
    m_open->setEnabled(chosen().has_value());
    m_open->setDefault(true);
    m_list->setFocus();
}

// Empty when there is no current row or it is the heading. The answer comes from the list, so it
// can still be read after exec() returns, while the dialog exists.
std::optional<DesktopApplication> OpenWithDialog::chosen() const {
    const QListWidgetItem* item = m_list->currentItem();
    if (!item || !item->data(applicationRole).isValid())
        return std::nullopt;
    return m_applications.value(item->data(applicationRole).toInt());
}
