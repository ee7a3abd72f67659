/*
 * Ties the rule fields, the preview table and the rename job together. Any edit runs
 * updatePreview(), which builds a RenamePlan from the fields and the folder's present names and
 * decides whether Rename is enabled. rename() and undo() both go through run(), which locks the
 * fields and starts a job; finished() takes the steps that were done, updates m_items and the undo
 * list, and unlocks. jobsChanged() covers a job that leaves the center without completing.
 * m_running keeps a second job from starting meanwhile.
 */
#include "rename/ui/MultiRenameWindow.h"

#include "jobs/JobCenter.h"
#include "rename/RenameJob.h"
#include "rename/RenameLog.h"
#include "rename/RenamePlan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <initializer_list>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// For display only: bytes that are not UTF-8 show as replacement characters, so this text must not
// be turned back into a name. The renames use the raw bytes.
QString shown(const QByteArray& name) {
    return QString::fromUtf8(name);
}

// The range is set before the value because QSpinBox clamps a value to the range it has at that
// moment. The box has no parent yet; the layout it is added to gives it one.
QSpinBox* spinBox(const char* objectName, int minimum, int maximum, int value) {
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(objectName));
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

QLineEdit* lineEdit(const char* objectName, const QString& text = {}) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

} // namespace

MultiRenameWindow::MultiRenameWindow(const Location& folder, QList<FileItem> items,
                                     JobCenter& center, QWidget* parent)
    : QDialog(parent)
    , m_folder(folder)
    // O_PATH: only names are looked up in it, to tell which new names are taken.
    , m_folderFd(::open(folder.path().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    , m_items(std::move(items))
    , m_center(center) {
    setObjectName(QStringLiteral("multiRenameWindow"));
    setWindowTitle(QStringLiteral("Multi-Rename"));
    // updatePreview() reads the fields and fills the table, so they have to exist first.
    buildFields();
    updatePreview();
    resize(760, 520);
    connect(&m_center, &JobCenter::changed, this, &MultiRenameWindow::jobsChanged);
}

void MultiRenameWindow::buildFields() {
    // Taking the start values from RenameRules keeps the window in step with its defaults. The
    // masks "[N]" and "[E]" put a name together again from its own parts.
    const RenameRules defaults;
    m_nameMask = lineEdit("nameMask", defaults.nameMask);
    m_extensionMask = lineEdit("extensionMask", defaults.extensionMask);
    m_counterStart = spinBox("counterStart", -999999, 999999, int(defaults.counterStart));
    m_counterStep = spinBox("counterStep", -9999, 9999, int(defaults.counterStep));
    m_counterDigits = spinBox("counterDigits", 1, 10, defaults.counterDigits);
    m_search = lineEdit("search");
    m_replacement = lineEdit("replacement");
    m_regularExpression = new QCheckBox(QStringLiteral("Regular expression"));
    m_regularExpression->setObjectName(QStringLiteral("regularExpression"));
    m_caseSensitive = new QCheckBox(QStringLiteral("Case-sensitive"));
    m_caseSensitive->setObjectName(QStringLiteral("caseSensitive"));
    m_caseChange = new QComboBox;
    m_caseChange->setObjectName(QStringLiteral("caseChange"));
    // In the order of RenameRules::CaseChange.
    m_caseChange->addItems({QStringLiteral("Unchanged"), QStringLiteral("lower case"),
                            QStringLiteral("UPPER CASE"), QStringLiteral("First letter upper")});

    auto* masks = new QFormLayout;
    // The "&" letter becomes the shortcut that moves the focus to the row's field.
    masks->addRow(QStringLiteral("&Name mask:"), m_nameMask);
    masks->addRow(QStringLiteral("E&xtension mask:"), m_extensionMask);
    masks->addRow(new QLabel(QStringLiteral(
        "[N] name  [E] extension  [N2-5] characters 2 to 5  [C] counter  [Y] [M] [D] date")));
    auto* counter = new QHBoxLayout;
    counter->addWidget(new QLabel(QStringLiteral("Start:")));
    counter->addWidget(m_counterStart);
    counter->addWidget(new QLabel(QStringLiteral("Step:")));
    counter->addWidget(m_counterStep);
    counter->addWidget(new QLabel(QStringLiteral("Digits:")));
    counter->addWidget(m_counterDigits);
    counter->addStretch();
    masks->addRow(QStringLiteral("Counter:"), counter);
    masks->addRow(QStringLiteral("&Search for:"), m_search);
    masks->addRow(QStringLiteral("Re&place with:"), m_replacement);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(m_regularExpression);
    boxes->addWidget(m_caseSensitive);
    boxes->addStretch();
    masks->addRow(QString(), boxes);
    masks->addRow(QStringLiteral("C&ase:"), m_caseChange);

    m_preview = new QTableWidget(0, 3);
    // Tab goes on to the next control, not to the next cell.
    m_preview->setTabKeyNavigation(false);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setHorizontalHeaderLabels(
        {QStringLiteral("Old Name"), QStringLiteral("New Name"), QStringLiteral("Problem")});
    m_preview->horizontalHeader()->setStretchLastSection(true);
    m_preview->verticalHeader()->hide();
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setSelectionMode(QAbstractItemView::NoSelection);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    auto* buttons = new QDialogButtonBox;
    m_renameButton = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    m_renameButton->setObjectName(QStringLiteral("renameButton"));
    m_undoButton = buttons->addButton(QStringLiteral("Undo"), QDialogButtonBox::ActionRole);
    m_undoButton->setObjectName(QStringLiteral("undoButton"));
    // There is nothing to undo until a job has finished; setRunning() enables the button then.
    m_undoButton->setEnabled(false);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    // Return in a field renames, as in any dialog; accept() would close it,
    // and the window stays open for Undo.
    m_renameButton->setDefault(true);
    connect(m_renameButton, &QPushButton::clicked, this, &MultiRenameWindow::rename);
    connect(m_undoButton, &QPushButton::clicked, this, &MultiRenameWindow::undo);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Giving the layout to the window makes the window the parent of the widgets in it, so they
    // are deleted along with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(masks);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_status);
    layout->addWidget(buttons);

    // Connected after the fields have their first values, so that filling them does not run
    // updatePreview() before the window is built. The constructor calls it once instead.
    for (QLineEdit* edit : {m_nameMask, m_extensionMask, m_search, m_replacement})
        connect(edit, &QLineEdit::textChanged, this, &MultiRenameWindow::updatePreview);
    for (QSpinBox* box : {m_counterStart, m_counterStep, m_counterDigits})
        connect(box, &QSpinBox::valueChanged, this, &MultiRenameWindow::updatePreview);
    for (QCheckBox* box : {m_regularExpression, m_caseSensitive})
        connect(box, &QCheckBox::toggled, this, &MultiRenameWindow::updatePreview);
    connect(m_caseChange, &QComboBox::currentIndexChanged, this, &MultiRenameWindow::updatePreview);
}

RenameRules MultiRenameWindow::rules() const {
    RenameRules rules;
    rules.nameMask = m_nameMask->text();
    rules.extensionMask = m_extensionMask->text();
    rules.counterStart = m_counterStart->value();
    rules.counterStep = m_counterStep->value();
    rules.counterDigits = m_counterDigits->value();
    rules.search = m_search->text();
    rules.replacement = m_replacement->text();
    rules.regularExpression = m_regularExpression->isChecked();
    rules.caseSensitive = m_caseSensitive->isChecked();
    // The position in the list is the enum value, so a new case change needs its entry at the same
    // place in both. Filling the empty box selected entry 0, "Unchanged".
    rules.caseChange = RenameRules::CaseChange(m_caseChange->currentIndex());
    return rules;
}

// Without the folder's descriptor nothing can be looked up, and no name is reported as taken.
bool MultiRenameWindow::taken(const QByteArray& name) const {
    if (!m_folderFd.valid())
        return false;
    struct stat st;
    // AT_SYMLINK_NOFOLLOW finds a link itself, even when its target is gone. Only ENOENT means the
    // name is free; any other error, such as a name too long for the file system, counts as taken
    // and stops the rename before it starts.
    return ::fstatat(m_folderFd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
           errno != ENOENT;
}

void MultiRenameWindow::updatePreview() {
    // The whole plan is made anew on each change, since one edit can alter every name and which
    // names collide. It may look up a name in the folder for each row.
    const RenamePlan plan(m_items, rules(), [this](const QByteArray& name) { return taken(name); });
    m_preview->setRowCount(int(plan.rows().size()));
    int problems = 0;
    for (int row = 0; row < plan.rows().size(); ++row) {
        const RenamePlan::Row& entry = plan.rows().at(row);
        const QList<QString> texts{shown(entry.oldName), shown(entry.newName), entry.problem};
        for (int column = 0; column < 3; ++column) {
            auto* cell = new QTableWidgetItem(texts.at(column));
            if (!entry.problem.isEmpty()) {
                cell->setForeground(QColor(Qt::red));
                cell->setToolTip(entry.problem);
            }
            // The table owns its cells and deletes the one that was at this place before.
            m_preview->setItem(row, column, cell);
        }
        if (!entry.problem.isEmpty())
            ++problems;
    }
    m_hasProblems = problems > 0;
    if (problems > 0)
        m_status->setText(problems == 1 ? QStringLiteral("1 name has a problem")
                                        : QString::number(problems) +
                                              QStringLiteral(" names have a problem"));
    else if (!m_running)
        m_status->clear();
    // Rules that leave every name as it is have no pairs, and so nothing to rename.
    m_renameButton->setEnabled(!m_running && !m_hasProblems && !plan.pairs().isEmpty());
}

void MultiRenameWindow::rename() {
    // The folder may have changed since the preview was drawn, so the plan is made and checked
    // again here rather than relying on the button's state.
    const RenamePlan plan(m_items, rules(), [this](const QByteArray& name) { return taken(name); });
    if (m_running || plan.hasProblems() || plan.pairs().isEmpty())
        return;
    const qsizetype count = plan.pairs().size();
    run(count == 1
            ? QStringLiteral("Renaming 1 item")
            : QStringLiteral("Renaming ") + QString::number(count) + QStringLiteral(" items"),
        plan.pairs(), false);
}

void MultiRenameWindow::undo() {
    if (m_running || m_undo.isEmpty())
        return;
    run(QStringLiteral("Undoing the rename"), m_undo, true);
}

void MultiRenameWindow::run(const QString& title, const QList<RenamePair>& pairs, bool undoing) {
    // Comes before the start, so that a completion called from within start() finds the window
    // running and its setRunning(false) is the last word.
    setRunning(true);
    // The window can be deleted while the job still runs. The pointer is then null and the result
    // is dropped.
    QPointer<MultiRenameWindow> self(this);
    const bool started = RenameJob::start(m_center, title, m_folder, pairs,
                                          [self, undoing](const QList<RenamePair>& steps) {
                                              if (self)
                                                  self->finished(steps, undoing);
                                          });
    if (!started)
        setRunning(false);
    else if (m_running && !m_center.jobs().empty())
        m_job = m_center.jobs().back().get(); // the center appends the job it registered
}

void MultiRenameWindow::jobsChanged() {
    // A change signalled while start() is still at work comes before m_job is set and is ignored
    // here.
    if (!m_running || !m_job || m_center.holds(m_job))
        return;
    // Gone: a finished job's completion has run or runs next and sets the
    // rest; a waiting job removed before it ran has no completion at all.
    m_job = nullptr;
    setRunning(false);
    // setRunning() does not know whether any name would change; the new plan settles the Rename
    // button.
    updatePreview();
}

void MultiRenameWindow::finished(const QList<RenamePair>& steps, bool undoing) {
    m_job = nullptr;
    // The items keep up with their names, so the preview and a second
    // rename start from what is in the folder now.
    for (const RenamePair& step : steps)
        for (FileItem& item : m_items)
            if (item.name == step.from) {
                item.name = step.to;
                break;
            }
    // Undo gives back the names from before the last rename; after an undo
    // that stopped half-way it offers what is still left.
    if (!undoing)
        m_history.clear();
    // Steps of an undo are added to those of the rename they take back, so the list of what is
    // left comes from both. A job that did only part of its work adds just the steps it was given
    // here.
    m_history << steps;
    m_undo = RenameLog::undoPairs(m_history);
    // Has to follow the new m_undo, which decides whether the Undo button is enabled.
    setRunning(false);
    m_status->setText(steps.isEmpty() ? QString()
                      : undoing       ? QStringLiteral("The names are back")
                                      : QStringLiteral("Renamed"));
    updatePreview();
    // Sent last, when the items and buttons are up to date. It carries the first item's present
    // name, or an empty one if there are no items.
    Q_EMIT renamed(m_items.isEmpty() ? QByteArray() : m_items.first().name);
}

void MultiRenameWindow::setRunning(bool running) {
    m_running = running;
    // The type is spelled out because pointers to different widget classes give the list no common
    // type to deduce. Locked fields keep the rules from changing under a running job.
    for (QWidget* field : std::initializer_list<QWidget*>{
             m_nameMask, m_extensionMask, m_counterStart, m_counterStep, m_counterDigits, m_search,
             m_replacement, m_regularExpression, m_caseSensitive, m_caseChange})
        field->setEnabled(!running);
    m_undoButton->setEnabled(!running && !m_undo.isEmpty());
    // m_hasProblems is from the latest preview, so a caller that changed the items has to call
    // updatePreview() afterwards.
    m_renameButton->setEnabled(!running && !m_hasProblems);
}
