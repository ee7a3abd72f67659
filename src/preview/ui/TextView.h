#pragma once

#include "preview/TextBlockReader.h"

#include <QPlainTextEdit>

#include <memory>

// Shows a file as text or as hex, a block at a time: the first block at
// once, the next ones as the view scrolls to its end; End jumps to the
// file's last block and Home back to the start.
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
    // Where the shown bytes start and end in the file.
    qint64 shownStart() const { return m_start; }
    qint64 shownEnd() const { return m_end; }
    void showFrom(qint64 offset);
    void showEnd();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void appendNext();
    void scrolled(int value);
    QString textOf(qint64 offset, qint64* end) const;

    std::shared_ptr<TextBlockReader> m_reader;
    bool m_hex = false;
    qint64 m_start = 0;
    qint64 m_end = 0;
};
