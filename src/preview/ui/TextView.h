#pragma once

#include "preview/TextBlockReader.h"

#include <QPlainTextEdit>

#include <deque>
#include <memory>

class LineIndex;
class QScrollBar;

// Shows a file as text or as hex through a window of a few blocks around
// what is on screen: blocks are read ahead as the view scrolls down and
// read backwards as it scrolls up, and the far ones are let go, so a file
// of any size moves both ways without ever being read whole. The scroll
// bar beside it stands for the whole file by byte offset.
class TextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);

    void setReader(std::shared_ptr<TextBlockReader> reader,
                   const TextBlockReader::Block& first = {});
    void clearReader();
    void setHex(bool hex);
    bool isHex() const { return m_hex; }
    void setWrap(bool wrap);
    bool wraps() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
    // Where the bytes held start and end in the file.
    qint64 shownStart() const { return m_start; }
    qint64 shownEnd() const { return m_end; }
    // Shows the line holding `offset` (the hex line, in hex) at the top.
    void showFrom(qint64 offset);
    // Shows the file's last screen.
    void showEnd();
    // Shows line `line` (1 = the first) at the top, found through `index`.
    // False, showing nothing new, while the index has not counted that far;
    // a line past the end of a fully counted file shows the last one.
    bool showLine(qint64 line, const LineIndex& index);

    // The top line on screen, and about where it starts in the file.
    QString topLine() const;
    qint64 topOffset() const;
    // The scroll bar over the whole file: its value times `barUnit` is a
    // byte offset.
    QScrollBar* fileBar() const { return m_fileBar; }
    qint64 barUnit() const { return m_barUnit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A stretch of the file held in the document, in document order.
    struct Piece {
        qint64 start = 0;
        qint64 end = 0;
        int characters = 0; // its length in the document
    };
    struct Anchor {
        int position = 0; // of the top block in the document
        int lineInBlock = 0;
    };

    QString textOf(qint64 offset, qint64* start, qint64* end) const;
    QString textBefore(qint64 end, qint64* start) const;
    void load(qint64 offset);
    bool prepend();
    bool append();
    void dropFirst();
    void dropLast();
    void keepRoom();
    void scrolled();
    void barMoved(int value);
    void syncBar();
    Anchor anchor() const;
    void restore(const Anchor& anchor, int shift);
    int documentLength() const;
    // Whether a line begins at `offset` (the text before it ends with a
    // break); blocks are read on past an edge only there, as a block more of
    // a line longer than a block brings no line nearer.
    bool beginsLine(qint64 offset) const;

    std::shared_ptr<TextBlockReader> m_reader;
    bool m_hex = false;
    qint64 m_start = 0;
    qint64 m_end = 0;
    std::deque<Piece> m_pieces;
    QScrollBar* m_fileBar;
    qint64 m_barUnit = 1;
    bool m_adjusting = false;
};
