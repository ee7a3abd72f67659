/*
 * Runs the dialog that compares two folders, lets the user adjust the action of each difference
 * and starts the synchronization job. A comparison reads both trees on a worker thread, which
 * touches no widget and posts its rows back to the main thread. There the chosen mode assigns
 * actions, the table is filled and the preview decides whether synchronizing is possible. The
 * rows, the two compared sides and the table belong together: table row i shows entry i of the
 * rows, and the job gets the sides those rows came from.
 */
#include "sync/ui/SyncWindow.h"

#include "base/ByteCountFormatter.h"
#include "base/Error.h"
#include "base/PathText.h"
#include "jobs/JobCenter.h"
#include "servers/RemoteSession.h"
#include "sync/ContentCheck.h"
#include "sync/LocalTree.h"
#include "sync/RemoteTree.h"
#include "sync/SyncFilter.h"
#include "sync/SyncPlan.h"
#include "sync/SyncRun.h"
#include "sync/TreeComparison.h"
#include "tasks/TaskContext.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace {

// The order matches the header labels and the column count of 4 given to the table in the
// constructor.
enum Column { nameColumn, leftColumn, actionColumn, rightColumn };

QString actionText(SyncAction action) {
    switch (action) {
    case SyncAction::none:
        return QStringLiteral("Leave");
    case SyncAction::copyRight:
        return QStringLiteral("Copy \u2192");
    case SyncAction::copyLeft:
        return QStringLiteral("\u2190 Copy");
    case SyncAction::deleteLeft:
        return QStringLiteral("Delete left");
    case SyncAction::deleteRight:
        return QStringLiteral("Delete right");
    }
    return {};
}

// Empty text stands for a side that lacks the item. Folders show no time, and other kinds show one
// only if it is known.
QString entryText(const std::optional<SyncEntry>& entry) {
    if (!entry)
        return {};
    QString text;
    switch (entry->kind) {
    case SyncEntry::Kind::folder:
        text = QStringLiteral("folder");
        break;
    case SyncEntry::Kind::link:
        text = QStringLiteral("link");
        break;
    case SyncEntry::Kind::other:
        text = QStringLiteral("special file");
        break;
    case SyncEntry::Kind::file:
        text = ByteCountFormatter::format(entry->size);
        break;
    }
    if (entry->modified && !entry->isFolder())
        text += QStringLiteral(", ") + QDateTime::fromMSecsSinceEpoch(*entry->modified)
                                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return text;
}

// For a local folder this is the text the user may edit; sideFrom turns it back into a path with
// PathText::decoded.
QString sideText(const SyncSide& side) {
    return side.isLocal() ? PathText::encoded(side.location.path())
                          : RemoteSession::display(side.location);
}

} // namespace

// Builds the widgets and connects them, but starts no comparison: the table stays empty until
// compare() runs.
SyncWindow::SyncWindow(const SyncSide& left, const SyncSide& right, JobCenter& center,
                       QWidget* parent)
    : QDialog(parent)
    , m_left(left)
    , m_right(right)
    , m_center(center) {
    setWindowTitle(QStringLiteral("Synchronize Folders"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const auto lineFor = [this](const SyncSide& side, const char* name) {
        auto* edit = new QLineEdit(sideText(side), this);
        edit->setObjectName(QString::fromLatin1(name));
        // A server folder is the one its panel shows, through that session.
        edit->setReadOnly(!side.isLocal());
        return edit;
    };
    m_leftEdit = lineFor(left, "leftFolder");
    m_rightEdit = lineFor(right, "rightFolder");
    form->addRow(QStringLiteral("Left folder:"), m_leftEdit);
    form->addRow(QStringLiteral("Right folder:"), m_rightEdit);

    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("mode"));
    // The position of each item is its meaning: applyMode casts the current index straight to
    // SyncPlan::Mode, so the order here must follow that enumeration.
    m_mode->addItems({QStringLiteral("Update newer both ways"),
                      QStringLiteral("Mirror left onto right"),
                      QStringLiteral("Mirror right onto left")});
    form->addRow(QStringLiteral("Mode:"), m_mode);

    m_compareBy = new QComboBox(this);
    m_compareBy->setObjectName(QStringLiteral("compareBy"));
    // compare() recognizes Content by its index, 1.
    m_compareBy->addItems({QStringLiteral("Size and time"), QStringLiteral("Content")});
    form->addRow(QStringLiteral("Compare by:"), m_compareBy);
    if (!left.isLocal() || !right.isLocal()) {
        // Disabling the box is also what rules out a comparison by content, since compare() checks
        // isEnabled() before it looks at the index.
        m_compareBy->setEnabled(false);
        auto* why = new QLabel(QStringLiteral("Server folders are compared by size and time: "
                                              "comparing contents would download every file."),
                               this);
        why->setObjectName(QStringLiteral("serverNote"));
        why->setWordWrap(true);
        form->addRow(QString(), why);
    }

    m_include = new QLineEdit(QStringLiteral("*"), this);
    m_include->setObjectName(QStringLiteral("include"));
    m_include->setToolTip(QStringLiteral("Files to compare, e.g. *.txt *.md"));
    m_exclude = new QLineEdit(this);
    m_exclude->setObjectName(QStringLiteral("exclude"));
    m_exclude->setToolTip(QStringLiteral("Files and folders to leave out, e.g. *.o .git"));
    form->addRow(QStringLiteral("Files:"), m_include);
    form->addRow(QStringLiteral("Except:"), m_exclude);
    layout->addLayout(form);

    auto* compareRow = new QHBoxLayout;
    m_compareButton = new QPushButton(QStringLiteral("Compare"), this);
    m_compareButton->setObjectName(QStringLiteral("compare"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    compareRow->addWidget(m_compareButton);
    compareRow->addWidget(m_status, 1);
    layout->addLayout(compareRow);

    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("differences"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Left"),
                                        QStringLiteral("Action"), QStringLiteral("Right")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all sections, which would otherwise set this column back to fitting
    // its contents.
    m_table->horizontalHeader()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    m_table->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto addAction = [this](SyncAction action, const QString& title, QKeySequence key) {
        auto* item = new QAction(title, m_table);
        item->setShortcut(key);
        // The keys act only while the table itself has the focus, so arrows and Space keep their
        // usual meaning in the line edits.
        item->setShortcutContext(Qt::WidgetShortcut);
        connect(item, &QAction::triggered, this, [this, action] { setAction(action); });
        m_table->addAction(item);
    };
    addAction(SyncAction::copyRight, QStringLiteral("Copy to the Right"),
              QKeySequence(Qt::Key_Right));
    addAction(SyncAction::copyLeft, QStringLiteral("Copy to the Left"), QKeySequence(Qt::Key_Left));
    addAction(SyncAction::deleteRight, QStringLiteral("Delete on the Right"),
              QKeySequence(Qt::ShiftModifier | Qt::Key_Right));
    addAction(SyncAction::deleteLeft, QStringLiteral("Delete on the Left"),
              QKeySequence(Qt::ShiftModifier | Qt::Key_Left));
    addAction(SyncAction::none, QStringLiteral("Leave as It Is"), QKeySequence(Qt::Key_Space));
    layout->addWidget(m_table, 1);

    auto* bottom = new QHBoxLayout;
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setWordWrap(true);
    m_syncButton = new QPushButton(QStringLiteral("Synchronize"), this);
    m_syncButton->setObjectName(QStringLiteral("synchronize"));
    m_syncButton->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(m_preview, 1);
    bottom->addWidget(m_syncButton);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    // Within the screen at any scale factor.
    QSize size(820, 560);
    // Takes at most nine tenths of the free screen area in each direction: 800 by 600 available
    // gives 720 by 540 instead of 820 by 560. There may be no screen at all, in which case the
    // size stays as it is.
    if (const QScreen* shown = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(shown->availableGeometry().size() * 0.9);
    resize(size);

    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(250);
    connect(m_progressTimer, &QTimer::timeout, this, &SyncWindow::updateProgress);
    // One button starts and stops. Stopping merely asks the worker to cancel; the button and the
    // status change back when its result reaches finishComparing.
    connect(m_compareButton, &QPushButton::clicked, this, [this] {
        if (isComparing())
            m_context->cancel();
        else
            compare();
    });
    connect(m_syncButton, &QPushButton::clicked, this, &SyncWindow::synchronize);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Connected after the items are added and the table exists, because filling a combo box
    // changes its current index and applyMode uses the table.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &SyncWindow::applyMode);
    m_compareButton->setDefault(true);
}

// A std::thread that is still joinable when destroyed ends the program, so the worker has to be
// joined first.
SyncWindow::~SyncWindow() {
    stopComparing();
}

// Cancels before joining, since the join blocks the main thread until the worker returns. The
// worker may already have posted its result by then; finishComparing drops it once a newer
// comparison has raised the generation.
void SyncWindow::stopComparing() {
    if (m_context)
        m_context->cancel();
    if (m_worker.joinable())
        m_worker.join();
    m_comparing = false;
    m_progressTimer->stop();
}

// Gives the folder to compare for one side. A server side is returned as it was given, with its
// session. A local one is read from the edit and must be absolute: "docs" is refused, with the
// reason put in `problem`, which is untouched on success.
std::optional<SyncSide> SyncWindow::sideFrom(const QLineEdit* edit, const SyncSide& given,
                                             QString& problem) const {
    if (!given.isLocal())
        return given;
    const QByteArray path = PathText::decoded(edit->text().trimmed());
    if (!path.startsWith('/')) {
        problem =
            QStringLiteral("Type the full path of each folder, beginning with \u201c/\u201d.");
        return std::nullopt;
    }
    // The session stays null, which is what marks the side as local.
    SyncSide side;
    side.location = Location::local(path).standardized();
    return side;
}

// Ends any running comparison, empties the table, checks the folders and then starts a worker. The
// old rows go first, so a refused folder leaves nothing that could be synchronized.
void SyncWindow::compare() {
    stopComparing();
    m_rows.clear();
    showRows();
    QString problem;
    const std::optional<SyncSide> left = sideFrom(m_leftEdit, m_left, problem);
    // The right side is looked at only when the left one is valid, so the message comes from the
    // first problem found.
    const std::optional<SyncSide> right =
        left ? sideFrom(m_rightEdit, m_right, problem) : std::nullopt;
    if (!left || !right) {
        m_status->setText(problem);
        return;
    }
    // Paths can be tested for nesting only when both are local; a server path may look the same
    // and yet be another folder.
    if (left->isLocal() && right->isLocal() &&
        LocalTree::nested(left->location.path(), right->location.path())) {
        m_status->setText(QStringLiteral("The two folders must not be the same or lie inside one "
                                         "another."));
        return;
    }
    // Kept apart from the edits, which the user may change while the rows are shown; synchronize()
    // must act on the folders these rows describe.
    m_comparedLeft = *left;
    m_comparedRight = *right;
    const SyncFilter filter(m_include->text(), m_exclude->text());
    const bool byContent = m_compareBy->isEnabled() && m_compareBy->currentIndex() == 1;
    // Server times come to the minute, or only the day for older files.
    const qint64 tolerance = left->isLocal() && right->isLocal() ? 2000 : 60000;
    m_context = TaskContext::create();
    m_comparing = true;
    // Numbers this comparison, so that its result can be told from that of an earlier one.
    const int generation = ++m_generation;
    m_status->setText(QStringLiteral("Comparing\u2026"));
    m_compareButton->setText(QStringLiteral("Stop"));
    m_progressTimer->start();
    QPointer<SyncWindow> self(this);
    // The worker gets copies of the settings and shares the context, so it never reads the
    // widgets. It carries `self` along without using it; the pointer is tested on the main thread,
    // where the window lives.
    m_worker = std::thread([self, left = *left, right = *right, filter, byContent, tolerance,
                            context = m_context, generation] {
        const auto read = [&](const SyncSide& side) {
            return side.isLocal()
                       ? LocalTree::read(side.location.path(), filter, *context)
                       : RemoteTree::read(*side.session, side.location.path(), filter, *context);
        };
        SyncRows rows;
        QString failure;
        // An exception leaving the thread function would end the program, so a cancel and an Error
        // become text. The rows are assigned last and therefore stay empty on failure.
        try {
            const SyncTree leftTree = read(left);
            const SyncTree rightTree = read(right);
            TreeComparison::Options options;
            options.toleranceMs = tolerance;
            if (byContent) {
                context->status(QStringLiteral("Comparing contents\u2026"));
                // Only files of equal size are read; the paths found to differ then decide those
                // pairs in place of their times.
                options.contentDiffers = ContentCheck::differing(
                    left.location.path(), right.location.path(),
                    TreeComparison::contentCandidates(leftTree, rightTree), *context);
            }
            rows = TreeComparison::compare(leftTree, rightTree, options);
        } catch (const Cancelled&) {
            failure = QStringLiteral("Comparison stopped.");
        } catch (const Error& e) {
            failure = e.description();
        }
        // Posted to the application object rather than the window, which may be gone by the time
        // the call runs. The lambda is mutable so that the rows can be moved on instead of copied.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, rows = std::move(rows), failure, generation]() mutable {
                if (self)
                    self->finishComparing(std::move(rows), failure, generation);
            },
            Qt::QueuedConnection);
    });
}

// Called by the timer while a comparison runs. The amount read is added once bytes have been
// counted.
void SyncWindow::updateProgress() {
    if (!m_context)
        return;
    const OperationProgress::Snapshot now = m_context->progress.snapshot();
    QString text = QStringLiteral("Comparing\u2026 %1 items").arg(now.itemsDone);
    if (now.bytesDone > 0)
        text += QStringLiteral(", %1 read").arg(ByteCountFormatter::format(now.bytesDone));
    m_status->setText(text);
}

// Takes over a worker's result on the main thread. A result from an older comparison is ignored:
// if generation 3 arrives after compare() has moved on to 4, neither the rows nor the new worker
// are touched.
void SyncWindow::finishComparing(SyncRows rows, const QString& failure, int generation) {
    if (generation != m_generation)
        return;
    // Posting this call was the worker's last step, so the join hardly waits. It also leaves
    // m_worker ready to take the next thread.
    if (m_worker.joinable())
        m_worker.join();
    // Has to be cleared before applyMode below, because updatePreview keeps the Synchronize button
    // disabled while it is set. The timer stops before the status is written, so no later tick
    // replaces the outcome.
    m_comparing = false;
    m_progressTimer->stop();
    m_compareButton->setText(QStringLiteral("Compare"));
    m_rows = std::move(rows);
    if (!failure.isEmpty()) {
        m_rows.clear();
        m_status->setText(failure);
    } else if (m_rows.isEmpty()) {
        m_status->setText(QStringLiteral("The folders are the same."));
    } else {
        m_status->setText(m_rows.size() == 1 ? QStringLiteral("1 difference")
                                             : QStringLiteral("%1 differences").arg(m_rows.size()));
    }
    // Gives the new rows their actions and fills the table, also when there are none, so that
    // listeners to compared() find the window up to date.
    applyMode();
    Q_EMIT compared();
}

// Works on the rows already held, so changing the mode needs no new reading of the folders.
void SyncWindow::applyMode() {
    SyncPlan::apply(m_rows, SyncPlan::Mode(m_mode->currentIndex()));
    showRows();
}

// Rebuilds the table in the order of m_rows. setAction uses table row numbers as indexes into
// m_rows, so the two must keep the same order and length. setItem hands each cell to the table,
// which deletes the one it replaces.
void SyncWindow::showRows() {
    m_table->setRowCount(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const SyncRow& row = m_rows[i];
        const auto cell = [&](int column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            m_table->setItem(i, column, item);
        };
        // A row from the comparison has an entry on at least one side, so the right one can be
        // read when the left is missing.
        cell(nameColumn,
             QString::fromUtf8(row.path) +
                 ((row.left ? row.left : row.right)->isFolder() ? QStringLiteral("/") : QString()));
        cell(leftColumn, entryText(row.left));
        cell(actionColumn, actionText(row.action));
        cell(rightColumn, entryText(row.right));
    }
    updatePreview();
}

// Must run after each change to the rows or their actions, as it alone enables the Synchronize
// button here: there must be something to do and no comparison running.
void SyncWindow::updatePreview() {
    const SyncPlan::Summary summary = SyncPlan::summarize(m_rows);
    m_preview->setText(m_rows.isEmpty() ? QString() : SyncPlan::describe(summary));
    m_syncButton->setEnabled(!summary.isEmpty() && !m_comparing);
}

// Applies to the selected rows, or to the current row when none is selected. Rows that do not
// allow the action keep theirs: with a left-only file and one newer on the left both selected,
// deleting on the right changes just the second.
void SyncWindow::setAction(SyncAction action) {
    std::set<int> chosen;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        chosen.insert(index.row());
    if (chosen.empty() && m_table->currentRow() >= 0)
        chosen.insert(m_table->currentRow());
    for (int i : chosen) {
        SyncRow& row = m_rows[i];
        if (!row.allows(action))
            continue;
        row.action = action;
        m_table->item(i, actionColumn)->setText(actionText(action));
    }
    updatePreview();
}

// Hands the rows and the compared sides to a job. The condition of the button is tested again here
// before anything starts.
void SyncWindow::synchronize() {
    if (m_comparing || SyncPlan::summarize(m_rows).isEmpty())
        return;
    // The job can outlast the window, so its completion goes through a guarded pointer.
    QPointer<SyncWindow> self(this);
    const bool started = SyncRun::start(m_center, QStringLiteral("Synchronize Folders"), m_rows,
                                        m_comparedLeft, m_comparedRight, [self](bool) {
                                            if (!self)
                                                return;
                                            // Done however the job ended, since one that failed or
                                            // was cancelled may still have changed some items.
                                            Q_EMIT self->synchronized();
                                            // What is left to do, if anything, shows at once.
                                            self->compare();
                                        });
    // When the user declines, the rows and the chosen actions stay for another try.
    if (!started)
        return;
    // With no rows left the button is disabled, so the same actions cannot be started twice.
    m_rows.clear();
    showRows();
    m_status->setText(QStringLiteral("Synchronizing\u2026 (see the job strip)"));
}

// While comparing, Escape is used up here and the window stays open; otherwise QDialog handles it
// and closes.
void SyncWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && isComparing()) {
        m_context->cancel();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
