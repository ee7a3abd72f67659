/*
 * Turns the data source's current index into something on screen. A change of index or a reload
 * goes through request(), which starts the loading under a fresh ticket; the result comes back to
 * display(), which fills one view of the stack and makes it current. From then on the stack's
 * current widget decides which keys and which methods have an effect, while m_lines exists only
 * for a file shown as text. Pages of a PDF take a shorter path of the same shape, from showPage()
 * to pageDrawn(), with tickets of their own. Hiding the window cancels both paths and forgets the
 * requested item, so the next present() loads afresh.
 */
#include "preview/ui/PreviewWindow.h"

#include "base/ByteCountFormatter.h"
#include "preview/LineIndex.h"
#include "preview/TextEncoding.h"
#include "preview/ui/ImageView.h"
#include "preview/ui/PreviewLoad.h"
#include "preview/ui/TextView.h"
#include "settings/Preferences.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPdfDocument>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The constructor reads the frame under this key and saveFrame() writes it, in both places as
// base64 text of the geometry bytes.
const QString frameKey = QStringLiteral("PreviewWindow");

// The singular is for exactly 1, so zero reads "0 lines". The number is grouped the way the user's
// locale does it.
QString countText(qint64 count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(QLocale().toString(count),
                                       QString::fromUtf8(count == 1 ? one : many));
}
} // namespace

PreviewWindow::PreviewWindow(QWidget* parent, Preferences* defaults)
    : QWidget(parent, Qt::Tool)
    , m_defaults(defaults ? defaults : &Preferences::standard()) {
    setObjectName(QStringLiteral("preview"));
    setWindowTitle(QStringLiteral("Viewer"));
    setFocusPolicy(Qt::StrongFocus);
    // Two decoders: one item decodes while the previous one's work winds
    // down after its cancellation.
    m_pool.setMaxThreadCount(2);

    m_header = new QLabel;
    m_header->setTextFormat(Qt::PlainText);
    m_header->setTextInteractionFlags(Qt::NoTextInteraction);
    // A long line of facts must not widen the window past the screen.
    m_header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_stack = new QStackedWidget;
    m_image = new ImageView;
    m_text = new TextView;
    m_page = new ImageView;
    m_summary = new QLabel;
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summary->setMargin(12);
    m_summary->setWordWrap(true);
    for (QWidget* view : {static_cast<QWidget*>(m_image), static_cast<QWidget*>(m_text),
                          static_cast<QWidget*>(m_page), static_cast<QWidget*>(m_summary)}) {
        // The window takes every key (the delegate sees them first) and
        // hands the ones it does not use to the view shown.
        view->setFocusPolicy(Qt::NoFocus);
        m_stack->addWidget(view);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(m_header);
    layout->addWidget(m_stack, 1);

    m_goTo = new QWidget;
    auto* goToLayout = new QHBoxLayout(m_goTo);
    goToLayout->setContentsMargins(0, 0, 0, 0);
    m_goToLabel = new QLabel(QStringLiteral("Go to line:"));
    m_goToLabel->setTextFormat(Qt::PlainText);
    m_goToField = new QLineEdit;
    // One to 18 digits: the largest, eighteen nines, still fits a qint64, so the conversion below
    // cannot overflow. Zero passes the validator and is turned away by the line > 0 test, as lines
    // count from 1.
    m_goToField->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,18}")), m_goToField));
    m_goToField->installEventFilter(this);
    goToLayout->addWidget(m_goToLabel);
    goToLayout->addWidget(m_goToField, 1);
    m_goTo->hide();
    layout->addWidget(m_goTo);
    connect(m_goToField, &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        const qint64 line = m_goToField->text().toLongLong(&ok);
        if (ok && line > 0)
            goToLine(line);
    });

    // The size for a first opening, set before the stored frame is tried so that it stands when
    // there is none or it cannot be restored. The window is then centred on its parent: with the
    // parent's centre at (1000, 700) and its own at (359, 279), it moves to (641, 421).
    resize(720, 560);
    const QByteArray stored =
        QByteArray::fromBase64(m_defaults->value(frameKey).toString().toLatin1());
    if (stored.isEmpty() || !restoreGeometry(stored)) {
        if (parent)
            move(parent->geometry().center() - rect().center());
    }
}

// The order keeps the wait short: cancelling lets a running load give up at its next check,
// clearing drops tasks that have not started, and only then does it wait for those still running.
PreviewWindow::~PreviewWindow() {
    m_generation.cancel();
    m_pool.clear();
    m_pool.waitForDone();
}

void PreviewWindow::present() {
    // A frame remembered on a larger screen, or at a smaller scale, is
    // brought back onto this one.
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // Too large in either direction, it shrinks in both: on an available area of 1920 by 1080
        // it becomes 1536 by 864.
        if (width() > available.width() || height() > available.height())
            resize(available.size() * 4 / 5);
        // A hidden window is centred if any part of it would lie outside the screen. One already
        // visible is left where the user put it, even partly off the edge, as long as its centre
        // is on the screen.
        if (!available.contains(frameGeometry().center()) || !isVisible())
            if (!available.contains(geometry()))
                move(available.center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    setFocus();
    // Loading comes after show(), because request() measures the stack to choose the picture's
    // size and the layout has given it its real size by then.
    reloadData();
}

// An index past the end falls back to the first item: index 4 in a list cut to 3 becomes 0. An
// empty list, or a data source that is not set, requests nothing, which empties the window.
void PreviewWindow::reloadData() {
    const int count = itemCount ? itemCount() : 0;
    if (m_index >= count)
        m_index = 0;
    request(count > 0 && itemAt ? itemAt(m_index) : std::nullopt);
}

void PreviewWindow::setCurrentIndex(int index) {
    if (index == m_index)
        return;
    m_index = index;
    reloadData();
}

// Asking for the location already requested does nothing, whether it is on screen or still
// loading. For a new one the old content stays visible until display() replaces it, so stepping
// through items does not flash an empty window.
void PreviewWindow::request(const std::optional<Location>& location) {
    if (location == m_requested)
        return;
    m_requested = location;
    const PreviewTicket ticket = m_generation.next();
    // A page of the previous PDF may still be drawing, and must not arrive over the new item.
    m_pageGeneration.cancel();
    closeGoTo();
    // The index was given the reader's descriptor, so it goes before clearReader() lets the reader
    // go. Deleting it also ends its progress reports, and with m_lines null the go-to-line methods
    // return early.
    delete m_lines;
    m_lines = nullptr;
    if (!location) {
        m_shown.reset();
        clearImages();
        m_text->clearReader();
        m_pdf.reset();
        m_summary->clear();
        updateHeader(QString());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // In device pixels, so the picture is sharp on a scaled screen: a stack of 700 by 500 at ratio
    // 2 asks for 1400 by 1000. Neither side goes below 256.
    const QSize fit = (m_stack->size() * ratio).expandedTo(QSize(256, 256));
    PreviewLoad::start(m_pool, this, *location, fit, ticket,
                       [this, ticket](PreviewContent content) {
                           if (m_generation.isCurrent(ticket))
                               display(std::move(content));
                       });
}

// Runs on the window's thread, at most once for each request. As request() has already deleted
// m_lines, the text case can make a new index without leaking one. What the earlier item left in
// the views is dropped before the new kind is looked at.
void PreviewWindow::display(PreviewContent content) {
    m_shown = content.location;
    m_kind = content.type.kind;
    clearImages();
    m_text->clearReader();
    m_pdf.reset();
    m_pdfPage = m_pdfPages = 0;
    switch (content.type.kind) {
    case PreviewKind::image:
        m_image->setImage(content.image, content.fitted);
        if (content.animated) {
            // Decoding closed its own file, so the animation gets a newly opened one. If that
            // fails, the still picture set above remains.
            if (std::unique_ptr<QFile> file = PreviewLoad::open(content.location.path()))
                m_image->setAnimation(std::move(file));
        }
        m_stack->setCurrentWidget(m_image);
        updateHeader(
            QStringLiteral("%1 × %2").arg(content.image.width()).arg(content.image.height()));
        break;
    case PreviewKind::text: {
        m_text->setHex(false);
        m_text->setReader(content.reader, content.firstBlock);
        m_stack->setCurrentWidget(m_text);
        const TextEncoding encoding = content.reader->encoding().encoding;
        m_lines = new LineIndex(content.reader->fd(), content.reader->size(), encoding, this);
        const QString base = TextEncodings::name(encoding) + QStringLiteral(" · ") +
                             ByteCountFormatter::format(content.reader->size());
        updateHeader(base);
        // Each report rebuilds the header from the captured base, with an ellipsis after the count
        // until counting is done. It also gives a waiting go-to-line another try.
        connect(m_lines, &LineIndex::progressed, this,
                [this, base](qint64 lines, qint64, bool done) {
                    updateHeader(base + QStringLiteral(" · ") + countText(lines, "line", "lines") +
                                 (done ? QString() : QStringLiteral("…")));
                    tryPendingLine();
                });
        break;
    }
    case PreviewKind::pdf:
        if (content.pdf) {
            m_pdf = content.pdf;
            m_pdfPages = content.pageCount;
            // The page was drawn at the fitting size already, so the same picture serves as the
            // full and the fitted one.
            m_page->setImage(content.page, content.page);
            m_stack->setCurrentWidget(m_page);
            updateHeader(QStringLiteral("Page 1 of %1").arg(m_pdfPages));
            break;
        }
        // Without a document the item counts as "other" from here on, so shownKind() and the shown
        // signal agree with the facts on screen.
        m_kind = PreviewKind::other;
        showFacts(content);
        break;
    case PreviewKind::folder: {
        const FolderSize& size = content.folderSize;
        QStringList lines = content.facts;
        // One is taken off the folder count, stopping at zero: 3 reads "2 folders", while 1 and 0
        // both read "0 folders".
        lines << QString()
              << countText(qMax(0, size.folders - 1), "folder", "folders") + QStringLiteral(", ") +
                     countText(size.files, "file", "files")
              << QStringLiteral("Total size: %1 (%2 bytes)")
                     .arg(ByteCountFormatter::format(size.logical),
                          QLocale().toString(size.logical));
        if (size.unreadable > 0)
            lines << countText(size.unreadable, "folder could not be read",
                               "folders could not be read");
        m_summary->setText(lines.join(u'\n'));
        m_stack->setCurrentWidget(m_summary);
        updateHeader(QString());
        break;
    }
    case PreviewKind::other:
        showFacts(content);
        break;
    }
    Q_EMIT shown(*m_shown, m_kind);
}

void PreviewWindow::clearImages() {
    // The pictures are let go of elsewhere: a large one costs the main
    // thread milliseconds to free.
    PreviewLoad::release(m_image->takeImage());
    PreviewLoad::release(m_page->takeImage());
    m_image->clear();
    m_page->clear();
}

// Pages count from 0. Stepping before the first or past the last page fails the range check and
// changes nothing.
void PreviewWindow::showPage(int page) {
    if (!m_pdf || page == m_pdfPage || page < 0 || page >= m_pdfPages)
        return;
    // Recorded before the page is drawn, so quick presses add up: three times Page Down from page
    // 0 asks for 1, 2 and 3, and the results for 1 and 2 are dropped if they arrive late. The
    // header runs ahead of the picture meanwhile.
    m_pdfPage = page;
    updateHeader(QStringLiteral("Page %1 of %2").arg(page + 1).arg(m_pdfPages));
    const QSize fit = (m_stack->size() * devicePixelRatioF()).expandedTo(QSize(256, 256));
    const PreviewTicket ticket = m_pageGeneration.next();
    PreviewLoad::startPage(m_pool, this, m_pdf, page, fit, ticket,
                           [this, ticket](int drawn, QImage image) {
                               if (m_pageGeneration.isCurrent(ticket))
                                   pageDrawn(drawn, std::move(image));
                           });
}

void PreviewWindow::pageDrawn(int page, QImage image) {
    if (page != m_pdfPage || m_stack->currentWidget() != m_page)
        return;
    PreviewLoad::release(m_page->takeImage());
    m_page->setImage(image, image);
}

void PreviewWindow::openGoTo() {
    // The hex view of an "other" file uses the same text view but has no line index, so the field
    // does not open there.
    if (m_stack->currentWidget() != m_text || !m_lines)
        return;
    // An earlier wait may have left its "not counted yet" message in the label.
    m_goToLabel->setText(QStringLiteral("Go to line:"));
    m_goTo->show();
    m_goToField->selectAll();
    m_goToField->setFocus();
}

// Forgets the waiting line even when the field is hidden, but takes the focus back only if the
// field was showing.
void PreviewWindow::closeGoTo() {
    m_pendingLine = 0;
    if (m_goTo->isVisible()) {
        m_goTo->hide();
        setFocus();
    }
}

void PreviewWindow::goToLine(qint64 line) {
    if (!m_lines || m_stack->currentWidget() != m_text)
        return;
    m_pendingLine = line;
    tryPendingLine();
}

void PreviewWindow::tryPendingLine() {
    if (m_pendingLine <= 0 || !m_lines)
        return;
    // Success closes the field and with it clears m_pendingLine; otherwise later progress reports
    // would pull the view back to this line after the user had scrolled away.
    if (m_text->showLine(m_pendingLine, *m_lines)) {
        closeGoTo();
        return;
    }
    // The index has not counted so far yet: say so, and go there when it has.
    m_goTo->show();
    m_goToLabel->setText(
        QStringLiteral("Line %1 is not counted yet (%2 so far)…")
            .arg(QLocale().toString(m_pendingLine), QLocale().toString(m_lines->lines())));
}

void PreviewWindow::showFacts(const PreviewContent& content) {
    // Anything else: its facts, and below them its bytes in hex.
    QStringList lines = content.facts;
    if (!content.error.isEmpty())
        lines << content.error;
    m_summary->setText(lines.join(u'\n'));
    if (content.reader) {
        m_text->setHex(true);
        m_text->setReader(content.reader);
        m_stack->setCurrentWidget(m_text);
        // The first fact is the name, which updateHeader() puts in front itself, so it is skipped
        // here.
        updateHeader(lines.mid(1).join(QStringLiteral(" · ")));
    } else {
        m_stack->setCurrentWidget(m_summary);
        updateHeader(QString());
    }
}

// Gives -1 both while counting is under way and when no text is indexed.
qint64 PreviewWindow::indexedLines() const {
    return m_lines && m_lines->isDone() ? m_lines->lines() : -1;
}

// Builds, for example, "notes.txt  (2 of 5)  ·  Page 1 of 9". The position is left out when the
// data source has a single item, and the detail when it is empty.
void PreviewWindow::updateHeader(const QString& detail) {
    m_detail = detail;
    QString text = m_shown ? QString::fromUtf8(m_shown->lastComponent()) : QString();
    const int count = itemCount ? itemCount() : 0;
    if (count > 1)
        text += QStringLiteral("  (%1 of %2)").arg(m_index + 1).arg(count);
    if (!detail.isEmpty())
        text += QStringLiteral("  ·  ") + detail;
    m_header->setText(text);
    // Qt adds the application's name after it.
    setWindowTitle(m_shown ? QString::fromUtf8(m_shown->lastComponent())
                           : QStringLiteral("Viewer"));
}

void PreviewWindow::toggleHex() {
    if (m_stack->currentWidget() != m_text)
        return;
    m_text->setHex(!m_text->isHex());
}

void PreviewWindow::toggleWrap() {
    if (m_stack->currentWidget() == m_text)
        m_text->setWrap(!m_text->wraps());
}

// True means the key is used up; false lets keyPressEvent() pass it to the view shown. Shift and
// the keypad flag are ignored, so plus works from the keypad and on layouts where it needs Shift.
bool PreviewWindow::ownKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_L) {
        openGoTo();
        // Over the text view the shortcut is used up even when there is no line index and the
        // field stays closed.
        return m_stack->currentWidget() == m_text;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F3:
    case Qt::Key_Space:
        close();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        m_image->zoomIn();
        // The zoom keys are used up only over a picture; over another view they go on to it.
        return m_stack->currentWidget() == m_image;
    case Qt::Key_Minus:
        m_image->zoomOut();
        return m_stack->currentWidget() == m_image;
    case Qt::Key_1:
        m_image->zoomActual();
        return m_stack->currentWidget() == m_image;
    case Qt::Key_0:
        m_image->zoomFit();
        return m_stack->currentWidget() == m_image;
    case Qt::Key_H:
        toggleHex();
        return true;
    case Qt::Key_W:
        toggleWrap();
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        if (m_stack->currentWidget() == m_page) {
            showPage(m_pdfPage + (event->key() == Qt::Key_PageDown ? 1 : -1));
            return true;
        }
        // Outside a PDF the paging keys are left for the view shown, which can scroll with them.
        return false;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (m_stack->currentWidget() == m_page) {
            showPage(event->key() == Qt::Key_Home ? 0 : m_pdfPages - 1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    // Qt offers a key that a view ignores to its parents, and so back to this window. The flag
    // stops it here; without it the same key would be forwarded again without end.
    if (m_forwarding) {
        event->ignore();
        return;
    }
    if (keyHook && keyHook(event))
        return;
    if (ownKey(event))
        return;
    // Scrolling keys for the view shown; it has no focus of its own.
    m_forwarding = true;
    QCoreApplication::sendEvent(m_stack->currentWidget(), event);
    m_forwarding = false;
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_goToField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape closes the field, not the window.
        closeGoTo();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewWindow::saveFrame() {
    m_defaults->setValue(frameKey, QString::fromLatin1(saveGeometry().toBase64()));
}

// Nothing is tidied here: an accepted close hides the window, and hideEvent() does the work for
// close() and hide() alike.
void PreviewWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
}

void PreviewWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous event comes from the window system, as when the window is minimised; the
    // viewer then stays open with its state and work intact.
    if (event->spontaneous())
        return;
    saveFrame();
    m_generation.cancel();
    m_pageGeneration.cancel();
    // Otherwise request() would take the same item for already shown when the window opens again,
    // and skip loading it.
    m_requested.reset();
    closeGoTo();
    delete m_lines;
    m_lines = nullptr;
    // Sent last, when the frame is saved and the work cancelled, so a slot finds the window
    // already at rest.
    Q_EMIT closed();
}
