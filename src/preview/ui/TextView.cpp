#include "preview/ui/TextView.h"

#include "preview/HexFormat.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>

namespace {
constexpr qint64 hexBlock = 16 * 1024;
}

TextView::TextView(QWidget* parent)
    : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TextView::scrolled);
}

void TextView::setReader(std::shared_ptr<TextBlockReader> reader,
                         const TextBlockReader::Block& first) {
    m_reader = std::move(reader);
    if (!m_hex && first.end > first.start) {
        setPlainText(first.text);
        m_start = first.start;
        m_end = first.end;
        return;
    }
    showFrom(0);
}

void TextView::clearReader() {
    m_reader.reset();
    clear();
    m_start = m_end = 0;
}

void TextView::setHex(bool hex) {
    if (hex == m_hex)
        return;
    m_hex = hex;
    showFrom(m_start);
}

void TextView::setWrap(bool wrap) {
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

QString TextView::textOf(qint64 offset, qint64* end) const {
    if (m_hex) {
        offset -= offset % HexFormat::bytesPerLine;
        const QByteArray bytes = m_reader->bytes(offset, hexBlock);
        *end = offset + bytes.size();
        return HexFormat::lines(bytes, offset);
    }
    const TextBlockReader::Block block = m_reader->block(offset);
    *end = block.end;
    return block.text;
}

void TextView::showFrom(qint64 offset) {
    if (!m_reader) {
        clear();
        return;
    }
    if (m_hex)
        offset -= offset % HexFormat::bytesPerLine;
    else if (offset > 0)
        offset = m_reader->block(offset).start;
    m_start = qBound<qint64>(0, offset, m_reader->size());
    setPlainText(textOf(m_start, &m_end));
}

void TextView::showEnd() {
    if (!m_reader)
        return;
    const qint64 last = m_hex ? hexBlock : TextBlockReader::blockSize;
    showFrom(qMax<qint64>(0, m_reader->size() - last));
    moveCursor(QTextCursor::End);
}

void TextView::appendNext() {
    if (!m_reader || m_end >= m_reader->size())
        return;
    qint64 end = m_end;
    QString more = textOf(m_end, &end);
    if (end <= m_end)
        return;
    // appendPlainText would start a new paragraph; a block may end mid-line.
    const int position = verticalScrollBar()->value();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_hex ? QStringLiteral("\n") + more : more);
    verticalScrollBar()->setValue(position);
    m_end = end;
}

void TextView::scrolled(int value) {
    if (value >= verticalScrollBar()->maximum() - 2)
        appendNext();
}

void TextView::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ControlModifier) {
        if (event->key() == Qt::Key_End) {
            showEnd();
            return;
        }
        if (event->key() == Qt::Key_Home) {
            showFrom(0);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}
