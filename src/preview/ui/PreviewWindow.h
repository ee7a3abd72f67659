#pragma once

#include "base/Location.h"
#include "preview/PreviewTicket.h"
#include "preview/PreviewType.h"

#include <QImage>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ImageView;
class LineIndex;
class Preferences;
class QLabel;
class QLineEdit;
class QPdfDocument;
class QStackedWidget;
struct PreviewContent;
class TextView;

// The viewer window F3 opens: a tool window over the main window that shows
// one item of its data source at a time (image, text or hex, PDF, folder
// summary, or the facts of anything else). What it shows is asked of the
// data source; keys go first to the key hook, which may take them.
// Examining, decoding and drawing PDF pages run off the main thread, two
// items at a time; a result for an item that is no longer the one asked for
// is dropped, and large pictures are freed off the main thread too.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // `defaults`: where the frame is remembered (the standard store when null).
    explicit PreviewWindow(QWidget* parent = nullptr, Preferences* defaults = nullptr);
    ~PreviewWindow() override;

    // The data source.
    std::function<int()> itemCount;
    std::function<std::optional<Location>(int index)> itemAt;
    // The delegate: true when it consumed the key.
    std::function<bool(QKeyEvent* event)> keyHook;

    // Shown in front and made the key window.
    void present();
    // Asks the data source again and shows the item at the current index.
    void reloadData();
    int currentIndex() const { return m_index; }
    // Shows the item at `index` when it differs from the current one.
    void setCurrentIndex(int index);

    // What is shown, once the background work for it has come back.
    std::optional<Location> shownLocation() const { return m_shown; }
    PreviewKind shownKind() const { return m_kind; }
    ImageView* imageView() const { return m_image; }
    TextView* textView() const { return m_text; }
    // A shown PDF: its pages are drawn off the main thread and shown as
    // pictures.
    ImageView* pageView() const { return m_page; }
    QPdfDocument* pdfDocument() const { return m_pdf.get(); }
    int pdfPage() const { return m_pdfPage; }
    int pdfPageCount() const { return m_pdfPages; }
    // The go-to-line field (Ctrl+L over a text), and what it says.
    QLineEdit* goToField() const { return m_goToField; }
    QLabel* goToLabel() const { return m_goToLabel; }
    void openGoTo();
    // Goes to `line` of the shown text, now or once the line index has
    // counted that far.
    void goToLine(qint64 line);
    QLabel* summary() const { return m_summary; }
    QLabel* header() const { return m_header; }
    // The lines counted so far in a shown text, -1 until counted.
    qint64 indexedLines() const;

    // Blocks until no examining or decoding runs (teardown, tests).
    void waitForBackgroundWork() { m_pool.waitForDone(); }

    // Toggles: hex view of the shown file, and wrapping long lines.
    void toggleHex();
    void toggleWrap();

Q_SIGNALS:
    // An item's content was put on screen.
    void shown(const Location& location, PreviewKind kind);
    // The window closed (F3, Escape or its close box): control ends.
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void request(const std::optional<Location>& location);
    void display(PreviewContent content);
    void showFacts(const PreviewContent& content);
    bool ownKey(QKeyEvent* event);
    void updateHeader(const QString& detail);
    void saveFrame();
    void showPage(int page);
    void pageDrawn(int page, QImage image);
    void closeGoTo();
    void tryPendingLine();
    void clearImages();

    Preferences* m_defaults;
    QThreadPool m_pool;
    PreviewGeneration m_generation;
    int m_index = 0;
    std::optional<Location> m_requested;
    std::optional<Location> m_shown;
    PreviewKind m_kind = PreviewKind::other;
    QLabel* m_header;
    QStackedWidget* m_stack;
    ImageView* m_image;
    TextView* m_text;
    ImageView* m_page;
    std::shared_ptr<QPdfDocument> m_pdf;
    int m_pdfPage = 0;
    int m_pdfPages = 0;
    PreviewGeneration m_pageGeneration;
    QLabel* m_summary;
    QWidget* m_goTo;
    QLabel* m_goToLabel;
    QLineEdit* m_goToField;
    qint64 m_pendingLine = 0;
    QString m_textDetail;
    LineIndex* m_lines = nullptr;
    bool m_forwarding = false;
    QString m_detail;
};
