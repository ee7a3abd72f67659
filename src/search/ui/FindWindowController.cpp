/*
 * Turns the typed criteria into a search on a thread-pool worker and shows the matches in a table
 * while the worker is still looking. A click on Search reads the fields, empties the table, makes
 * a new Shared and starts the worker and a timer. Matches come back through Shared, under its
 * lock; a request to stop goes out through the TaskContext. On the timer drain() moves the waiting
 * matches into the model and takes m_running down once the search has finished or been cancelled.
 * Closing or destroying the window cancels as well, without waiting for the worker.
 */
#include "search/ui/FindWindowController.h"

#include "base/FileStatus.h"
#include "base/TypedPath.h"
#include "search/FindResultsModel.h"
#include "settings/Preferences.h"
#include "tasks/TaskContext.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

namespace {
// A one-line label that gives way first and shortens its text in the middle.
class MiddleElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The text goes into m_full and not into QLabel's own text, so text() stays empty; the tooltip
    // carries what the elided line leaves out.
    void setFullText(const QString& text) {
        m_full = text;
        setToolTip(text);
        update();
    }

protected:
    // Elides at paint time against the current width, so a resize shortens or restores the text
    // with no further call.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(m_full, Qt::ElideMiddle, area.width()));
    }
    QSize sizeHint() const override { return {40, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::sizeHint().height()}; }

private:
    QString m_full;
};

// Folder paths are cut at the head, so their ends stay readable; every cell
// sits 2 points in from its edges.
class ResultCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode =
            index.column() == FindResultsModel::folder ? Qt::ElideLeft : Qt::ElideRight;
        option->rect.adjust(2, 0, -2, 0);
    }
};

QString countText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 match")
                      : QString::number(count) + QStringLiteral(" matches");
}

// A search that could not look everywhere says so after its count, with the
// first reason; the whole line is the status line's tooltip.
QString failureText(const QStringList& failures) {
    if (failures.isEmpty())
        return {};
    if (failures.size() == 1)
        return QStringLiteral(" \u2014 1 item could not be searched: ") + failures.first();
    // arg() fills the template before the failure is joined on, so a "%1" in a file name stays as
    // it is.
    return QStringLiteral(" \u2014 %1 items could not be searched, the first: ")
               .arg(failures.size()) +
           failures.first();
}

// An empty field means no limit: number() gives none for it, and searchFromFields() then does not
// touch that limit.
QLineEdit* limitField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(QStringLiteral("any"));
    field->setFixedWidth(70);
    return field;
}
} // namespace

// What the worker and the window share; the worker touches nothing else.
struct FindWindowController::Shared {
    std::mutex lock;
    QList<Location> pending;
    QString current;
    bool finished = false;
    // What the search could not look into, set when it ends.
    QStringList failures;
};

// Exists only while a search is under way, which is what isRunning() tests. The timer belongs to
// the window as its QObject parent; the pointer here is not an owner.
struct FindWindowController::Running {
    std::shared_ptr<TaskContext> context;
    QTimer* timer;
};

FindWindowController::FindWindowController(QWidget* parent)
    : QDialog(parent)
    , m_model(new FindResultsModel(this))
    , m_shared(std::make_shared<Shared>()) {
    setWindowTitle(QStringLiteral("Find Files"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setModal(false);
    setSizeGripEnabled(true);
    buildView();
    resize(720, 560);
    setMinimumSize(560, 420);
    // The frame is kept as Base64 text because saveGeometry() gives binary data. With nothing
    // stored, the size set above stays.
    const QByteArray frame =
        QByteArray::fromBase64(Preferences::standard().value(frameKey).toString().toLatin1());
    if (!frame.isEmpty())
        restoreGeometry(frame);
}

FindWindowController::~FindWindowController() {
    // The worker is not waited for: it holds its own references to the context and the shared
    // state and has no pointer to this window.
    if (m_running)
        m_running->context->cancel();
}

void FindWindowController::buildView() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(0);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const auto label = [this](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    m_nameField = new QLineEdit(this);
    m_nameField->setPlaceholderText(
        QStringLiteral("*.txt  report*  (several: separate with spaces)"));
    m_textField = new QLineEdit(this);
    m_textField->setPlaceholderText(QStringLiteral("Text inside the files (optional)"));
    m_folderField = new QLineEdit(this);
    grid->addWidget(label("File name:"), 0, 0);
    grid->addWidget(m_nameField, 0, 1);
    grid->addWidget(label("Containing:"), 1, 0);
    grid->addWidget(m_textField, 1, 1);
    grid->addWidget(label("Search in:"), 2, 0);
    grid->addWidget(m_folderField, 2, 1);

    auto* checks = new QHBoxLayout;
    checks->setSpacing(16);
    m_subfolders = new QCheckBox(QStringLiteral("Subfolders"), this);
    m_subfolders->setChecked(true);
    m_hidden = new QCheckBox(QStringLiteral("Hidden files"), this);
    m_hidden->setChecked(true);
    m_caseSensitive = new QCheckBox(QStringLiteral("Case-sensitive text"), this);
    m_caseSensitive->setChecked(false);
    checks->addWidget(m_subfolders);
    checks->addWidget(m_hidden);
    checks->addWidget(m_caseSensitive);
    checks->addStretch(1);
    grid->addLayout(checks, 3, 1);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(6);
    m_minSize = limitField(this);
    m_maxSize = limitField(this);
    m_days = limitField(this);
    filters->addWidget(new QLabel(QStringLiteral("Size from"), this));
    filters->addWidget(m_minSize);
    filters->addWidget(new QLabel(QStringLiteral("MB to"), this));
    filters->addWidget(m_maxSize);
    filters->addWidget(new QLabel(QStringLiteral("MB"), this));
    filters->addWidget(new QLabel(QStringLiteral("   Changed in the last"), this));
    filters->addWidget(m_days);
    filters->addWidget(new QLabel(QStringLiteral("days"), this));
    filters->addStretch(1);
    grid->addLayout(filters, 4, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addSpacing(12);

    m_table = new QTableView(this);
    // Tab goes on to the next control, not to the next cell.
    m_table->setTabKeyNavigation(false);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new ResultCellDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(20);
    // One width for each column, in the model's order; a further column needs a further entry, or
    // the loop reads past the end.
    const int widths[] = {200, 260, 70, 120};
    for (int column = 0; column < FindResultsModel::columnCount_; ++column)
        m_table->horizontalHeader()->resizeSection(column, widths[column]);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Results are shown by path until the user clicks another column; the
    // model keeps the chosen order as more arrive.
    m_table->horizontalHeader()->setSortIndicator(FindResultsModel::folder, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the indicator set above, so the indicator has to come
    // first.
    m_table->setSortingEnabled(true);
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            goTo(index.row());
    });
    layout->addWidget(m_table, 1);
    layout->addSpacing(10);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    auto* status = new MiddleElidedLabel(this);
    // With Ignored the layout pays no heed to the label's width hint, so the buttons keep their
    // room and the status takes what is left.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_status = status;
    m_searchButton = new QPushButton(QStringLiteral("Search"), this);
    // Return in a field presses this button, so it also stops a running search. The other two have
    // auto-default off so that focus on them does not make them the default.
    m_searchButton->setDefault(true);
    m_searchButton->setAutoDefault(true);
    m_goButton = new QPushButton(QStringLiteral("Go to File"), this);
    m_goButton->setAutoDefault(false);
    m_goButton->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_searchButton);
    bottom->addWidget(m_goButton);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(m_searchButton, &QPushButton::clicked, this, &FindWindowController::searchClicked);
    connect(m_goButton, &QPushButton::clicked, this, &FindWindowController::goClicked);
    connect(close, &QPushButton::clicked, this, &FindWindowController::closeClicked);
}

const QList<Location>& FindWindowController::results() const {
    return m_model->results();
}

void FindWindowController::show(const Location& folder) {
    m_folderField->setText(folder.displayPath());
    QDialog::show();
    raise();
    activateWindow();
    m_nameField->setFocus(Qt::OtherFocusReason);
    m_nameField->selectAll();
}

std::optional<double> FindWindowController::number(const QString& text) {
    QString normalised = text.trimmed();
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normalised.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<FileSearch> FindWindowController::searchFromFields() {
    const QByteArray bytes = TypedPath::withHome(QFile::encodeName(m_folderField->text()));
    if (!FileStatus::isFolder(bytes)) {
        setStatus(QStringLiteral("\u201C") + QFile::decodeName(bytes) +
                  QStringLiteral("\u201D is not a folder."));
        return std::nullopt;
    }
    FileSearch search;
    search.folder = Location::local(bytes);
    search.patterns = FileSearch::parsePatterns(m_nameField->text());
    search.text = m_textField->text();
    search.caseSensitive = m_caseSensitive->isChecked();
    search.subfolders = m_subfolders->isChecked();
    search.includeHidden = m_hidden->isChecked();
    // Megabytes are decimal here: "1,5" gives 1.5 and so 1500000 bytes. Text that is not a number
    // sets no limit and raises no message.
    if (const auto mb = number(m_minSize->text()))
        search.minSize = qint64(*mb * 1'000'000);
    if (const auto mb = number(m_maxSize->text()))
        search.maxSize = qint64(*mb * 1'000'000);
    // The day count may have a fraction: 0.5 is 43200000 milliseconds back from the moment of the
    // call, not from midnight.
    if (const auto days = number(m_days->text()))
        search.modifiedAfter = QDateTime::currentDateTime().addMSecs(-qint64(*days * 86'400'000.0));
    return search;
}

void FindWindowController::searchClicked() {
    // Only asks the worker to stop. m_running stays set until the next drain(), normally within
    // one timer interval, so a click in between cancels again and cannot start a second search.
    if (m_running) {
        m_running->context->cancel();
        return;
    }
    const std::optional<FileSearch> search = searchFromFields();
    if (!search)
        return;
    // Reached only with a valid folder, so a mistyped one leaves the earlier results in the table.
    m_model->clear();
    m_goButton->setEnabled(false);
    // A fresh shared state per search: a worker that outlives its search
    // (stopped, still unwinding) writes into its own and is never drained.
    m_shared = std::make_shared<Shared>();
    m_shared->current = search->folder.displayPath();

    auto context = TaskContext::create();
    auto* timer = new QTimer(this);
    timer->setInterval(drainIntervalMs);
    connect(timer, &QTimer::timeout, this, &FindWindowController::drain);
    // Set before control returns to the event loop, because drain() ends early without it and
    // would not stop the timer.
    m_running = std::make_unique<Running>(Running{context, timer});
    m_searchButton->setText(QStringLiteral("Stop"));
    timer->start();

    // Captures copies and shared pointers but not this, so the worker can outlive both the search
    // and the window.
    QThreadPool::globalInstance()->start([shared = m_shared, context, s = *search] {
        const QStringList failures = s.run([&] { return context->isCancelled(); },
                                           [&](const Location& folder) {
                                               const QString path = folder.displayPath();
                                               std::lock_guard guard(shared->lock);
                                               shared->current = path;
                                           },
                                           [&](const Location& match) {
                                               std::lock_guard guard(shared->lock);
                                               shared->pending.append(match);
                                           });
        // Failures and the finished flag change under one lock, after the last match was queued: a
        // drain() that sees finished also takes what is left in pending.
        std::lock_guard guard(shared->lock);
        shared->failures = failures;
        shared->finished = true;
    });
}

void FindWindowController::drain() {
    QList<Location> taken;
    QString current;
    bool finished = false;
    QStringList failures;
    {
        // The swap leaves pending empty without copying the matches, so the worker is held up only
        // briefly; the slower work on the table happens after the lock is released.
        std::lock_guard guard(m_shared->lock);
        taken.swap(m_shared->pending);
        current = m_shared->current;
        finished = m_shared->finished;
        failures = m_shared->failures;
    }
    if (!taken.isEmpty()) {
        m_model->append(taken);
        m_goButton->setEnabled(true);
        if (!m_table->selectionModel()->hasSelection())
            m_table->selectRow(0);
    }
    const QString count = countText(m_model->results().size());
    // drain() can be called with no search running; waiting matches still move over, but the final
    // status line is kept.
    if (!m_running)
        return;
    // A cancelled search ends here without waiting for the worker's finished flag. Its failures
    // are listed only if the worker had already stored them.
    const bool cancelled = m_running->context->isCancelled();
    if (finished || cancelled) {
        m_running->timer->stop();
        // deleteLater() and not delete, because this code runs inside the timer's own timeout
        // signal.
        m_running->timer->deleteLater();
        m_running.reset();
        m_searchButton->setText(QStringLiteral("Search"));
        setStatus((cancelled ? QStringLiteral("Stopped \u2014 ") : QStringLiteral("Done \u2014 ")) +
                  count + failureText(failures));
        return;
    }
    setStatus(count + QStringLiteral(" \u2014 searching ") + current);
}

void FindWindowController::goClicked() {
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    goTo(selected.isEmpty() ? -1 : selected.first().row());
}

// The button and the double click both end here. The table shows the model without a proxy, so a
// view row is also an index into results().
void FindWindowController::goTo(int row) {
    if (row < 0 || row >= m_model->results().size() || !onGoTo)
        return;
    onGoTo(m_model->results()[row]);
}

void FindWindowController::closeClicked() {
    close();
}

// Every way of closing ends here: Escape, the Close button and the window's
// own close box (a dialog's close event rejects it).
void FindWindowController::reject() {
    // Runs before the base class hides the window, so the geometry saved is that of the window as
    // the user left it.
    windowWillClose();
    QDialog::reject();
}

void FindWindowController::windowWillClose() {
    if (m_running)
        m_running->context->cancel();
    Preferences::standard().setValue(frameKey, QString::fromLatin1(saveGeometry().toBase64()));
}

void FindWindowController::setStatus(const QString& text) {
    m_statusText = text;
    // The cast holds because buildView() stores a MiddleElidedLabel in m_status.
    static_cast<MiddleElidedLabel*>(m_status)->setFullText(text);
}
