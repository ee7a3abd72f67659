/*
 * Holds a few neighbouring blocks of a file in the text document and swaps them as the view moves.
 * Jumps (a new reader, a bar drag, Home, End, a line number) replace the document with one block;
 * scrolling and resizing only call keepRoom(), which adds blocks near the screen's edges and lets
 * far ones go. m_pieces, m_start and m_end must always describe exactly the text in the document,
 * so each edit updates them together. m_adjusting is set while that happens, as the inner scroll
 * bar signals back into keepRoom(). syncBar() comes last and carries the position over to the
 * file's bar.
 */
#include "preview/ui/TextView.h"

#include "preview/HexFormat.h"
#include "preview/LineIndex.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

#include <climits>

namespace {
constexpr qint64 hexBlock = 16 * 1024;
// Blocks held at most: a page never reaches an edge that is not read yet,
// and memory and layout stay small whatever the size of the file.
constexpr std::size_t maxPieces = 4;
} // namespace

TextView::TextView(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_fileBar(new QScrollBar(Qt::Vertical, this)) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The document's own bar would measure only the blocks held; the file's
    // bar takes its place.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps a strip free at the right, where resizeEvent() lays the file's bar.
    setViewportMargins(0, 0, m_fileBar->sizeHint().width(), 0);
    m_fileBar->setFocusPolicy(Qt::NoFocus);
    m_fileBar->setRange(0, 0);
    // The hidden bar still does the scrolling inside the document, so wheel, keys and setValue()
    // all arrive at scrolled() through it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TextView::scrolled);
    connect(m_fileBar, &QScrollBar::valueChanged, this, &TextView::barMoved);
}

// `first` is a block already read, shown without reading again. In hex, or when it is empty, the
// view loads from offset 0 instead; a null reader ends up in clearReader() by way of showFrom().
void TextView::setReader(std::shared_ptr<TextBlockReader> reader,
                         const TextBlockReader::Block& first) {
    m_reader = std::move(reader);
    // Offsets in units that keep the bar's range within an int.
    m_barUnit = m_reader ? (m_reader->size() >> 30) + 1 : 1;
    if (m_reader && !m_hex && first.end > first.start) {
        // Replacing the text can move the inner bar, and keepRoom() would then work with pieces of
        // the previous document.
        m_adjusting = true;
        setPlainText(first.text);
        m_pieces = {{first.start, first.end, documentLength()}};
        m_start = first.start;
        m_end = first.end;
        m_adjusting = false;
        keepRoom();
        return;
    }
    showFrom(0);
}

void TextView::clearReader() {
    m_reader.reset();
    m_adjusting = true;
    clear();
    m_adjusting = false;
    m_pieces.clear();
    m_start = m_end = 0;
    syncBar();
}

void TextView::setHex(bool hex) {
    if (hex == m_hex)
        return;
    // Must be taken before m_hex changes, because topOffset() reads the document according to the
    // current mode.
    const qint64 top = topOffset();
    m_hex = hex;
    showFrom(top);
}

// Wrapping changes how many lines the held text fills, so the room around the screen is measured
// again.
void TextView::setWrap(bool wrap) {
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    keepRoom();
}

bool TextView::beginsLine(qint64 offset) const {
    if (m_hex || !m_reader)
        return true;
    const TextEncoding encoding = m_reader->encoding().encoding;
    const int unit = TextEncodings::unitSize(encoding);
    if (offset <= m_reader->encoding().bomLength || offset >= m_reader->size())
        return true;
    // Decodes just the one unit before `offset`: with two-byte units, the bytes offset - 2 and
    // offset - 1.
    return TextEncodings::decode(m_reader->bytes(offset - unit, unit), encoding) ==
           QStringLiteral("\n");
}

int TextView::documentLength() const {
    // Qt counts a final paragraph separator that is not part of the text; without it, an empty
    // document has length 0 and the result is also the last valid cursor position.
    return document()->characterCount() - 1;
}

// Needs a reader. The range read is reported through `start` and `end`, and `start` can lie before
// `offset`.
QString TextView::textOf(qint64 offset, qint64* start, qint64* end) const {
    if (m_hex) {
        // Rows begin at multiples of the row length: with 16 bytes a row, offset 100 is read from
        // 96.
        offset -= offset % HexFormat::bytesPerLine;
        const QByteArray bytes = m_reader->bytes(offset, hexBlock);
        *start = offset;
        *end = offset + bytes.size();
        // Every hex line ends with a break, so blocks join without one.
        return bytes.isEmpty() ? QString() : HexFormat::lines(bytes, offset) + u'\n';
    }
    const TextBlockReader::Block block = m_reader->wholeLines(offset);
    *start = block.start;
    *end = block.end;
    return block.text;
}

QString TextView::textBefore(qint64 end, qint64* start) const {
    if (m_hex) {
        // Rounding down can make the block slightly longer than hexBlock, but it still ends
        // exactly at `end`, so it joins the text held without gap or overlap. With 16 bytes a row,
        // end 20005 gives 3621, rounded to 3616, and 16389 bytes are read.
        qint64 from = qMax<qint64>(0, end - hexBlock);
        from -= from % HexFormat::bytesPerLine;
        const QByteArray bytes = m_reader->bytes(from, end - from);
        *start = from;
        return bytes.isEmpty() ? QString() : HexFormat::lines(bytes, from) + u'\n';
    }
    const TextBlockReader::Block block = m_reader->wholeLinesBefore(end);
    *start = block.start;
    return block.text;
}

// Drops everything held and starts over with a single piece, its first line at the top. The bar's
// signal is ignored meanwhile, so callers follow up with keepRoom().
void TextView::load(qint64 offset) {
    qint64 start = 0;
    qint64 end = 0;
    const QString text = textOf(offset, &start, &end);
    m_adjusting = true;
    setPlainText(text);
    m_pieces = {{start, end, documentLength()}};
    m_start = start;
    m_end = end;
    verticalScrollBar()->setValue(0);
    m_adjusting = false;
}

void TextView::showFrom(qint64 offset) {
    if (!m_reader) {
        clearReader();
        return;
    }
    offset = qBound<qint64>(0, offset, m_reader->size());
    if (m_hex)
        offset -= offset % HexFormat::bytesPerLine;
    else
        offset = m_reader->lineStart(offset);
    load(offset);
    // Blocks put in front here do not move the view: prepend() restores the line that was at the
    // top.
    keepRoom();
}

void TextView::showEnd() {
    if (!m_reader)
        return;
    qint64 start = 0;
    const QString text = textBefore(m_reader->size(), &start);
    m_adjusting = true;
    setPlainText(text);
    m_pieces = {{start, m_reader->size(), documentLength()}};
    m_start = start;
    m_end = m_reader->size();
    // Goes to the bottom before keepRoom(), which measures its room from the bar's position.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    m_adjusting = false;
    keepRoom();
}

bool TextView::showLine(qint64 line, const LineIndex& index) {
    if (!m_reader || line < 1)
        return false;
    // Line n begins after n - 1 line breaks.
    qint64 breaks = line - 1;
    if (index.isDone())
        breaks = qMin(breaks, qMax<qint64>(0, index.lines() - 1));
    else if (index.lines() < breaks)
        return false;
    qint64 checkpointLine = 0;
    const qint64 from = index.checkpointBefore(breaks, &checkpointLine);
    // Only the breaks after the checkpoint are left to skip: for 1234 breaks and a checkpoint at
    // 1000, that is 234.
    const qint64 offset = m_reader->skipLines(from, breaks - checkpointLine);
    showFrom(offset);
    // Selected, so it stands out where it cannot come to the top (the last
    // screen of the file).
    int position = 0;
    // keepRoom() may have put pieces before the one loaded for this line, so it is searched for;
    // `position` sums the characters of the pieces passed.
    for (const Piece& piece : m_pieces) {
        if (!m_hex && piece.start == m_reader->lineStart(offset)) {
            QTextCursor cursor(document()->findBlock(position));
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            // Setting the cursor can scroll the view to it, so the top is noted first and put back
            // after.
            const Anchor top = anchor();
            setTextCursor(cursor);
            restore(top, 0);
            break;
        }
        position += piece.characters;
    }
    return true;
}

TextView::Anchor TextView::anchor() const {
    const QTextBlock top = firstVisibleBlock();
    // Wrapped, the bar counts lines on screen; else blocks.
    const int line = wraps() ? verticalScrollBar()->value() - top.firstLineNumber() : 0;
    return {top.position(), qMax(0, line)};
}

// `shift` is the number of characters added (positive) or removed (negative) above the anchor;
// edits below it pass 0.
void TextView::restore(const Anchor& anchor, int shift) {
    const int position = qBound(0, anchor.position + shift, documentLength());
    const QTextBlock block = document()->findBlock(position);
    verticalScrollBar()->setValue(wraps() ? block.firstLineNumber() + anchor.lineInBlock
                                          : block.blockNumber());
}

bool TextView::prepend() {
    // The byte order mark is not part of the text, so text ends after it, while hex goes down to
    // byte 0.
    const qint64 first = m_hex ? 0 : m_reader->encoding().bomLength;
    if (m_start <= first)
        return false;
    qint64 start = 0;
    const QString text = textBefore(m_start, &start);
    if (start >= m_start || text.isEmpty())
        return false;
    const Anchor top = anchor();
    // The growth is measured in the document, not taken from text.size(), as Qt turns a CR LF pair
    // into one break.
    const int before = documentLength();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text);
    const int added = documentLength() - before;
    m_pieces.push_front({start, m_start, added});
    m_start = start;
    // The top is restored before dropLast() runs, because that decides by what is on screen.
    restore(top, added);
    if (m_pieces.size() > maxPieces)
        dropLast();
    return true;
}

bool TextView::append() {
    if (m_end >= m_reader->size())
        return false;
    qint64 start = 0;
    qint64 end = 0;
    const QString text = textOf(m_end, &start, &end);
    if (end <= m_end)
        return false;
    const Anchor top = anchor();
    const int before = documentLength();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    // The piece starts at the old m_end, which keeps the pieces contiguous in the file.
    m_pieces.push_back({m_end, end, documentLength() - before});
    m_end = end;
    restore(top, 0);
    if (m_pieces.size() > maxPieces)
        dropFirst();
    return true;
}

void TextView::dropFirst() {
    const Piece piece = m_pieces.front();
    const Anchor top = anchor();
    // A top line at 7200 with a first piece of 5000 characters lets the piece go, and the line is
    // then found at 2200.
    if (top.position < piece.characters)
        return; // on screen: kept until the view moves on
    QTextCursor cursor(document());
    cursor.setPosition(0);
    cursor.setPosition(piece.characters, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_pieces.pop_front();
    // There is a next piece, since this runs only when more than maxPieces are held.
    m_start = m_pieces.front().start;
    restore(top, -piece.characters);
}

void TextView::dropLast() {
    const Piece piece = m_pieces.back();
    const Anchor top = anchor();
    const int length = documentLength();
    const QScrollBar* bar = verticalScrollBar();
    const QTextBlock bottom = document()->findBlockByLineNumber(bar->value() + bar->pageStep() + 1);
    if (!bottom.isValid() || bottom.position() >= length - piece.characters)
        return; // on screen: kept until the view moves on
    QTextCursor cursor(document());
    cursor.setPosition(length - piece.characters);
    cursor.setPosition(length, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_pieces.pop_back();
    m_end = m_pieces.back().end;
    restore(top, 0);
}

void TextView::keepRoom() {
    if (m_adjusting || !m_reader)
        return;
    m_adjusting = true;
    const QScrollBar* bar = verticalScrollBar();
    // Two screens of lines, and at least 2 while the page step is 0.
    const int margin = 2 * qMax(1, bar->pageStep());
    // Short blocks may take more than one; but a block that only lengthens
    // a line longer than itself brings no line nearer, so reading stops.
    for (int i = 0; i + 1 < int(maxPieces) && bar->value() < margin && beginsLine(m_start); ++i) {
        const int blocks = document()->blockCount();
        if (!prepend() || document()->blockCount() == blocks)
            break;
    }
    for (int i = 0;
         i + 1 < int(maxPieces) && bar->value() > bar->maximum() - margin && beginsLine(m_end);
         ++i) {
        const int blocks = document()->blockCount();
        if (!append() || document()->blockCount() == blocks)
            break;
    }
    m_adjusting = false;
    syncBar();
}

void TextView::scrolled() {
    keepRoom();
}

qint64 TextView::topOffset() const {
    if (m_pieces.empty())
        return m_start;
    const QTextBlock top = firstVisibleBlock();
    if (m_hex) {
        // A hex line names its offset.
        bool ok = false;
        // A row starting with 00000040 gives 64.
        const qint64 offset = top.text().section(u' ', 0, 0).toLongLong(&ok, 16);
        if (ok)
            return offset;
    }
    const int position = top.position();
    int at = 0;
    for (const Piece& piece : m_pieces) {
        if (position < at + piece.characters || &piece == &m_pieces.back()) {
            // Within a block, about as far in as the characters are.
            const int into = qBound(0, position - at, piece.characters);
            // A piece of bytes 1000 to 3000 with 1000 characters, entered 250 characters deep,
            // gives 1000 + 2000 * 250 / 1000 = 1500. This is an estimate where characters differ
            // in byte length.
            return piece.start +
                   (piece.characters > 0 ? (piece.end - piece.start) * into / piece.characters : 0);
        }
        at += piece.characters;
    }
    return m_start;
}

QString TextView::topLine() const {
    return firstVisibleBlock().text();
}

void TextView::syncBar() {
    // Without this, setValue() would reach barMoved() and reload the view at a rounded offset.
    const QSignalBlocker blocker(m_fileBar);
    if (!m_reader) {
        m_fileBar->setRange(0, 0);
        return;
    }
    const qint64 size = m_reader->size();
    // A file of 5 GiB has unit 6, which ends the range at 894784853; below 1 GiB the unit is 1.
    m_fileBar->setRange(0, int(size / m_barUnit));
    const QScrollBar* bar = verticalScrollBar();
    // A screen of the file bar: about the bytes a screen shows.
    const qint64 perLine = qMax<qint64>(1, (m_end - m_start) / qMax(1, document()->blockCount()));
    m_fileBar->setSingleStep(int(qBound<qint64>(1, perLine / m_barUnit, qint64(INT_MAX))));
    m_fileBar->setPageStep(
        int(qBound<qint64>(1, perLine * qMax(1, bar->pageStep()) / m_barUnit, qint64(INT_MAX))));
    if (m_fileBar->isSliderDown())
        return; // the user holds it where it is
    // The top line lies a screen before the file's end, so at the bottom the size is used to bring
    // the slider to its maximum.
    const bool atEnd = m_end >= size && bar->value() >= bar->maximum();
    m_fileBar->setValue(int((atEnd ? size : topOffset()) / m_barUnit));
}

void TextView::barMoved(int value) {
    if (!m_reader)
        return;
    // The maximum stands for the last screen, not for an offset, which the division by m_barUnit
    // may have rounded down.
    if (value >= m_fileBar->maximum())
        showEnd();
    else
        showFrom(qint64(value) * m_barUnit);
}

void TextView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    const int width = m_fileBar->sizeHint().width();
    const int below = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0;
    // QRect::right() is the last column inside the rectangle, hence the + 1.
    m_fileBar->setGeometry(area.right() - width + 1, area.top(), width, area.height() - below);
    keepRoom();
}

void TextView::keyPressEvent(QKeyEvent* event) {
    // Arrow and page keys on the keypad carry this flag and should act like the others.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier) {
        QScrollBar* bar = verticalScrollBar();
        switch (event->key()) {
        case Qt::Key_End:
            showEnd();
            return;
        case Qt::Key_Home:
            showFrom(0);
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            if (modifiers != Qt::NoModifier)
                break;
            // Fills the room first, so that the edge tests below see an edge only where no more
            // could be read.
            keepRoom();
            const bool back = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
            const qint64 first = m_hex || !m_reader ? 0 : m_reader->encoding().bomLength;
            if (back && bar->value() == 0 && m_start > first) {
                // At the top of what is held, inside a line longer than a
                // block: a block further back in it.
                showFrom(qMax(first, m_start - TextBlockReader::blockSize));
                return;
            }
            if (!back && bar->value() >= bar->maximum() && m_end < m_reader->size() &&
                !beginsLine(m_end)) {
                // The same at the bottom: the line's next block.
                load(m_end);
                keepRoom();
                return;
            }
            const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
            bar->triggerAction(page ? (back ? QAbstractSlider::SliderPageStepSub
                                            : QAbstractSlider::SliderPageStepAdd)
                                    : (back ? QAbstractSlider::SliderSingleStepSub
                                            : QAbstractSlider::SliderSingleStepAdd));
            // A bar that did not move sends no signal, so the room and the file's bar are brought
            // up to date here.
            keepRoom();
            return;
        }
        default:
            break;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}
