#pragma once

#include "base/Location.h"
#include "preview/PreviewTicket.h"
#include "preview/PreviewType.h"

#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ImageView;
class LineIndex;
class Preferences;
class QLabel;
class QPdfDocument;
class QPdfView;
class QStackedWidget;
struct PreviewContent;
class TextView;

// The viewer window F3 opens: a tool window over the main window that shows
// one item of its data source at a time (image, text or hex, PDF, folder
// summary, or the facts of anything else). What it shows is asked of the
// data source; keys go first to the key hook, which may take them.
// Examining and decoding run on a pool of its own; a result for an item
// that is no longer the one asked for is dropped.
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
    QPdfView* pdfView() const { return m_pdfView; }
    QPdfDocument* pdfDocument() const { return m_pdf; }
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
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void request(const std::optional<Location>& location);
    void display(PreviewContent content);
    void showFacts(const PreviewContent& content);
    bool ownKey(QKeyEvent* event);
    void updateHeader(const QString& detail);
    void saveFrame();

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
    QPdfView* m_pdfView;
    QPdfDocument* m_pdf;
    QLabel* m_summary;
    LineIndex* m_lines = nullptr;
    bool m_forwarding = false;
    QString m_detail;
};
