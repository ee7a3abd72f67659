/*
 * Shows the facts of one or several items and lets the user change their mode, owner and group.
 * load() reads the items into m_facts and fills the fields from there, while a worker thread adds
 * up folder sizes and posts the total back to the window. Edits lead to updateApply(), which
 * compares the fields with m_facts to see whether there is anything to apply; apply() hands the
 * same comparison's result to a job. m_running keeps the fields locked until the job ends, is
 * declined or is removed.
 */
#include "attributes/ui/PropertiesWindow.h"

#include "attributes/Accounts.h"
#include "attributes/AttributeJob.h"
#include "attributes/ui/PermissionGrid.h"
#include "base/ByteCountFormatter.h"
#include "base/Error.h"
#include "files/FolderSizer.h"
#include "jobs/JobCenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {
QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

QString dateText(const QDateTime& time) {
    return QLocale().toString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString bytesText(qint64 bytes) {
    const QString exact = QLocale().toString(bytes) + QStringLiteral(" bytes");
    const QString shortened = ByteCountFormatter::format(bytes);
    // When the formatter already gives the exact count, it is not repeated in brackets.
    return shortened == exact ? exact : shortened + QStringLiteral(" (") + exact + QLatin1Char(')');
}

QString shownName(const QByteArray& path) {
    return QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
}

// The combo's choice when it is not the one every item has already; none
// when it leaves them as they are.
std::optional<unsigned> chosen(const QComboBox* combo, const QSet<unsigned>& now) {
    // The "Mixed" entry carries an invalid value, which stands for leaving each item's account
    // alone.
    const QVariant data = combo->currentData();
    if (!data.isValid())
        return std::nullopt;
    const unsigned id = data.toUInt();
    // Choosing the ID that all items share is no change. With items of 1000 and 1001, choosing
    // 1000 is one, since it alters the second.
    if (now.size() == 1 && now.contains(id))
        return std::nullopt;
    return id;
}
} // namespace

PropertiesWindow::PropertiesWindow(QList<Location> items, JobCenter& center, QWidget* parent)
    : QDialog(parent)
    , m_items(std::move(items))
    , m_center(center) {
    setWindowTitle(QStringLiteral("Properties"));
    auto* layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    layout->addLayout(m_form);
    m_name = valueLabel(this, "name");
    m_type = valueLabel(this, "type");
    m_size = valueLabel(this, "size");
    m_modified = valueLabel(this, "modified");
    m_accessed = valueLabel(this, "accessed");
    m_statusChanged = valueLabel(this, "statusChanged");
    m_created = valueLabel(this, "created");
    m_linkTarget = valueLabel(this, "linkTarget");
    m_owner = new QComboBox(this);
    m_owner->setObjectName(QStringLiteral("owner"));
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("group"));
    m_form->addRow(QStringLiteral("Name:"), m_name);
    m_form->addRow(QStringLiteral("Type:"), m_type);
    m_form->addRow(QStringLiteral("Link target:"), m_linkTarget);
    m_form->addRow(QStringLiteral("Size:"), m_size);
    m_form->addRow(QStringLiteral("Modified:"), m_modified);
    m_form->addRow(QStringLiteral("Accessed:"), m_accessed);
    m_form->addRow(QStringLiteral("Status changed:"), m_statusChanged);
    m_form->addRow(QStringLiteral("Created:"), m_created);
    m_form->addRow(QStringLiteral("Owner:"), m_owner);
    m_form->addRow(QStringLiteral("Group:"), m_group);
    m_grid = new PermissionGrid(this);
    m_form->addRow(QStringLiteral("Permissions:"), m_grid);
    m_intoFolders = new QCheckBox(QStringLiteral("Also the folders inside"), this);
    m_intoFolders->setObjectName(QStringLiteral("intoFolders"));
    m_intoFiles = new QCheckBox(QStringLiteral("Also the files inside"), this);
    m_intoFiles->setObjectName(QStringLiteral("intoFiles"));
    m_intoFiles->setToolTip(QStringLiteral("Files inside get execute permission only where they "
                                           "have an execute bit already"));
    layout->addWidget(m_intoFolders);
    layout->addWidget(m_intoFiles);
    m_status = valueLabel(this, "status");
    layout->addWidget(m_status);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_applyButton = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(m_applyButton, &QPushButton::clicked, this, &PropertiesWindow::apply);
    connect(m_grid, &PermissionGrid::changed, this, &PropertiesWindow::updateApply);
    for (QComboBox* combo : {m_owner, m_group})
        connect(combo, &QComboBox::currentIndexChanged, this, &PropertiesWindow::updateApply);
    for (QCheckBox* box : {m_intoFolders, m_intoFiles})
        connect(box, &QCheckBox::toggled, this, &PropertiesWindow::updateApply);
    connect(&m_center, &JobCenter::changed, this, &PropertiesWindow::jobsChanged);
    // load() has to come first: measure() takes its folders and file sizes from m_facts.
    load();
    measure();
}

// The flag is set before joining so that the measurement can stop early instead of holding up the
// closing window. The join itself is required: the thread uses this object, and destroying a
// std::thread that is still joinable ends the program.
PropertiesWindow::~PropertiesWindow() {
    if (m_stopSizing)
        *m_stopSizing = true;
    if (m_sizer.joinable())
        m_sizer.join();
}

// Runs at construction and again after each finished job, so it rebuilds everything from the items
// as they are now. An item that cannot be read is left out of m_facts and reported in the status;
// the others are still shown.
void PropertiesWindow::load() {
    m_facts.clear();
    QStringList problems;
    for (const Location& item : m_items) {
        try {
            m_facts << ItemFacts::read(item.path());
        } catch (const Error& error) {
            problems << error.description();
        }
    }
    m_status->setText(problems.join(QLatin1Char('\n')));
    fillFacts();
    fillAccounts();
    QList<mode_t> modes;
    bool anyFolder = false;
    for (const ItemFacts& facts : m_facts) {
        // A link keeps no mode of its own: it would only make every bit look mixed.
        if (!facts.isLink())
            modes << facts.mode;
        anyFolder = anyFolder || facts.isFolder();
    }
    // Emits changed(), which runs updateApply() at once. The accounts are therefore filled before
    // it, so that change() compares the combos with the new facts.
    m_grid->setModes(modes);
    // With links only there is no mode to edit, and the grid stays disabled. setRunning() consults
    // this flag when it unlocks the fields.
    m_hasModes = !modes.isEmpty();
    m_grid->setEnabled(m_hasModes && !m_running);
    m_intoFolders->setVisible(anyFolder);
    m_intoFiles->setVisible(anyFolder);
    // Needed again after the grid's own signal, because the visibility of the two boxes for folder
    // contents also counts in change().
    updateApply();
}

void PropertiesWindow::fillFacts() {
    // Counts the items that could be read, not those asked for: if one of two fails, the other is
    // shown with its full details.
    const bool one = m_facts.size() == 1;
    QSet<QString> types;
    for (const ItemFacts& facts : m_facts)
        types << facts.typeText();
    if (one) {
        const ItemFacts& facts = m_facts.first();
        m_name->setText(shownName(facts.path));
        m_modified->setText(dateText(facts.modified));
        m_accessed->setText(dateText(facts.accessed));
        m_statusChanged->setText(dateText(facts.statusChanged));
        m_created->setText(facts.created ? dateText(*facts.created) : QString());
        m_linkTarget->setText(QString::fromUtf8(facts.linkTarget));
        setWindowTitle(QStringLiteral("Properties of ") + shownName(facts.path));
    } else {
        m_name->setText(QLocale().toString(qsizetype(m_facts.size())) + QStringLiteral(" items"));
    }
    m_type->setText(types.size() == 1 ? *types.cbegin() : QStringLiteral("Mixed"));
    m_form->setRowVisible(m_modified, one);
    m_form->setRowVisible(m_accessed, one);
    m_form->setRowVisible(m_statusChanged, one);
    // The check of one guards first(), which must not be called on an empty list.
    m_form->setRowVisible(m_created, one && m_facts.first().created.has_value());
    m_form->setRowVisible(m_linkTarget, one && m_facts.first().isLink());
}

// The first entry of each combo stands for the present state, either the shared account or
// "Mixed", and is selected. Refilling thus drops any earlier choice and leaves nothing pending.
void PropertiesWindow::fillAccounts() {
    QSet<unsigned> owners;
    QSet<unsigned> groups;
    for (const ItemFacts& facts : m_facts) {
        owners << facts.owner;
        groups << facts.group;
    }
    const auto fill = [](QComboBox* combo, const QSet<unsigned>& now,
                         const QList<Accounts::Account>& offered, auto text) {
        // Clearing and adding entries moves the current index; unblocked, each move would run
        // updateApply() on a half-filled combo.
        const QSignalBlocker blocker(combo);
        combo->clear();
        if (now.size() == 1)
            combo->addItem(text(*now.cbegin()), *now.cbegin());
        else
            combo->addItem(QStringLiteral("Mixed"), QVariant());
        // The shared account already stands first and is not offered twice. With mixed items every
        // account is listed, as each would change something.
        for (const Accounts::Account& account : offered)
            if (now.size() != 1 || !now.contains(account.id))
                combo->addItem(account.name + QStringLiteral(" (") + QString::number(account.id) +
                                   QLatin1Char(')'),
                               account.id);
        combo->setCurrentIndex(0);
        // A lone entry is the present state, so there is nothing to choose.
        combo->setEnabled(combo->count() > 1);
    };
    // Users are offered only where changing the owner is permitted; otherwise the empty list
    // leaves the combo disabled.
    fill(m_owner, owners,
         Accounts::mayChangeOwner() ? Accounts::users() : QList<Accounts::Account>(),
         [](unsigned id) { return Accounts::userText(id); });
    fill(m_group, groups, Accounts::assignableGroups(),
         [](unsigned id) { return Accounts::groupText(id); });
}

// A link counts with its own size, even when it points to a folder, since the facts do not follow
// it. Without folders the total is known at once and no thread is started. Once a thread has been
// started this must not run again: assigning to a joinable std::thread ends the program.
void PropertiesWindow::measure() {
    QList<Location> folders;
    qint64 fileBytes = 0;
    for (const ItemFacts& facts : m_facts) {
        if (facts.isFolder())
            folders << Location::local(facts.path);
        else
            fileBytes += facts.size;
    }
    if (folders.isEmpty()) {
        m_size->setText(bytesText(fileBytes));
        return;
    }
    m_size->setText(QStringLiteral("Measuring\u2026"));
    // Shared with the thread, which holds its own reference; atomic because the window sets it
    // while the thread reads it.
    m_stopSizing = std::make_shared<std::atomic<bool>>(false);
    // Joined by the destructor, after which a result posted to this window is
    // dropped with it.
    m_sizer = std::thread([this, folders, fileBytes, stop = m_stopSizing] {
        FolderSize total;
        for (const Location& folder : folders) {
            const FolderSize size =
                FolderSizer::measure(folder, true, [stop] { return stop->load(); });
            total.logical += size.logical;
            total.files += size.files;
            total.folders += size.folders;
            total.unreadable += size.unreadable;
            total.errors << size.errors;
        }
        total.logical += fileBytes;
        // A stopped measurement has only a partial total, and the window is being destroyed, so
        // nothing is posted.
        if (stop->load())
            return;
        // Widgets may be touched only on the window's thread, so the total is queued to it instead
        // of being set here.
        QMetaObject::invokeMethod(
            this, [this, total] { measured(total); }, Qt::QueuedConnection);
    });
}

// The byte total already includes the sizes of items that are not folders, but the file count does
// not, so they are added here.
void PropertiesWindow::measured(const FolderSize& folders) {
    int files = folders.files;
    for (const ItemFacts& facts : m_facts)
        files += facts.isFolder() ? 0 : 1;
    QString text = bytesText(folders.logical) + QStringLiteral(" in ") + QLocale().toString(files) +
                   (files == 1 ? QStringLiteral(" file, ") : QStringLiteral(" files, ")) +
                   QLocale().toString(folders.folders) +
                   (folders.folders == 1 ? QStringLiteral(" folder") : QStringLiteral(" folders"));
    if (folders.unreadable > 0 || !folders.errors.isEmpty())
        text += QStringLiteral("; more that could not be read");
    m_size->setText(text);
}

// Derives the pending change from the fields each time and stores nothing, so the button's state
// and the job started by apply() rest on the same rules. Owner and group are compared with the IDs
// in m_facts, the mode with what the grid was given.
AttributeChange PropertiesWindow::change() const {
    AttributeChange change;
    QSet<unsigned> owners;
    QSet<unsigned> groups;
    for (const ItemFacts& facts : m_facts) {
        owners << facts.owner;
        groups << facts.group;
    }
    change.mode = m_grid->change();
    change.owner = chosen(m_owner, owners);
    change.group = chosen(m_group, groups);
    // isHidden() rather than isVisible(): before the window is first shown its children are not
    // visible, yet a box that was not hidden on purpose must count. A box hidden because there is
    // no folder is ignored even if it is still checked.
    change.folders = !m_intoFolders->isHidden() && m_intoFolders->isChecked();
    change.files = !m_intoFiles->isHidden() && m_intoFiles->isChecked();
    const ModeChange shown = m_grid->shown();
    // Items inside were not compared with the grid, so they get the full state shown and not just
    // the difference; mixed bits stay as each has them.
    change.foldersMode = shown;
    // Set-user-ID, set-group-ID and sticky mean other things on files: they
    // reach the files inside only when the user changed them.
    constexpr mode_t special = 07000;
    // A folder shown as 02755 with no bit edited gives files on 0755 and off 0022, and their
    // special bits stay untouched. If the user clears set-group-ID, 02000 joins off.
    change.filesMode = {mode_t((shown.on & ~special) | (change.mode.on & special)),
                        mode_t((shown.off & ~special) | (change.mode.off & special))};
    return change;
}

void PropertiesWindow::updateApply() {
    const AttributeChange wanted = change();
    m_applyButton->setEnabled(!m_running && !wanted.isEmpty());
}

void PropertiesWindow::apply() {
    const AttributeChange wanted = change();
    if (wanted.isEmpty() || m_running)
        return;
    const QString title =
        m_items.size() == 1
            ? QStringLiteral("Changing the attributes of ") + shownName(m_items.first().path())
            : QStringLiteral("Changing the attributes of ") +
                  QLocale().toString(qsizetype(m_items.size())) + QStringLiteral(" items");
    // Has to precede start(): should the completion run before that returns, finished() must find
    // the running state to undo it, not have it switched on afterwards.
    setRunning(true);
    m_status->setText(QStringLiteral("Changing\u2026"));
    // The window may be destroyed while the job goes on; the pointer then turns null and the
    // completion does nothing.
    QPointer<PropertiesWindow> self(this);
    const bool started = AttributeJob::start(m_center, title, m_items, wanted, [self] {
        if (self)
            self->finished();
    });
    // A declined job has no completion to wait for, so the fields are unlocked here. If m_running
    // is already off after a successful start, the completion has run and there is no job left to
    // watch.
    if (!started) {
        setRunning(false);
        m_status->clear();
    } else if (m_running && !m_center.jobs().empty()) {
        m_job = m_center.jobs().back().get(); // the center appends the job it registered
    }
}

void PropertiesWindow::finished() {
    m_job = nullptr;
    // Comes before load(), which enables the grid and the Apply button only when no job is
    // running.
    setRunning(false);
    load();
    // Problems that load() met while reading the items again are kept in preference to this text.
    if (m_status->text().isEmpty())
        m_status->setText(QStringLiteral("Changed"));
    Q_EMIT attributesChanged();
}

void PropertiesWindow::jobsChanged() {
    // The center signals for other jobs too, and possibly while ours is being registered, when
    // m_job is still null. Only the disappearance of the job being watched matters.
    if (!m_running || !m_job || m_center.holds(m_job))
        return;
    // Gone: a finished job's completion has run or runs next; a waiting job
    // removed before it ran has none.
    m_job = nullptr;
    // If the completion follows, finished() repeats this harmlessly and then reloads. Without it,
    // a job removed while waiting would leave the fields locked for good.
    setRunning(false);
    m_status->clear();
}

void PropertiesWindow::setRunning(bool running) {
    m_running = running;
    for (QWidget* field :
         std::initializer_list<QWidget*>{m_owner, m_group, m_grid, m_intoFolders, m_intoFiles})
        field->setEnabled(!running);
    // The loop has just enabled every field, so those with nothing to choose or edit are disabled
    // again by the rules load() uses.
    if (!running) {
        m_owner->setEnabled(m_owner->count() > 1);
        m_group->setEnabled(m_group->count() > 1);
        m_grid->setEnabled(m_hasModes);
    }
    updateApply();
}
