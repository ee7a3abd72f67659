#pragma once

#include "base/Location.h"
#include "search/FileSearch.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FindResultsModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class TaskContext;

// The find window: search criteria, a FileSearch run on a worker, the matches
// streaming into a table, and "Go to File" handing a match to the main
// window. One search runs at a time; the Search button reads "Stop" while it
// runs. The worker only ever touches the small shared state behind a lock;
// a timer moves what it found into the table in batches. A search that could
// not look into every folder and file says so after its count when it ends.
class FindWindowController : public QDialog {
    Q_OBJECT
public:
    explicit FindWindowController(QWidget* parent = nullptr);
    ~FindWindowController() override;

    // Called with the chosen match; set by the main window.
    std::function<void(const Location& file)> onGoTo;

    // Puts the folder into the search field, shows the window and focuses
    // the name field with its text selected.
    void show(const Location& folder);

    void searchClicked();
    void goClicked();
    void closeClicked();
    // One timer step: results from the worker into the table, the status line.
    void drain();

    // What searchClicked would run for the fields as they are; none (with the
    // status line saying why) when the folder is not a folder.
    std::optional<FileSearch> searchFromFields();
    // A size or day count as typed ("1,5" and "1.5" alike); none when it is
    // not a number.
    static std::optional<double> number(const QString& text);

    bool isRunning() const { return m_running != nullptr; }
    const QList<Location>& results() const;
    QString statusText() const { return m_statusText; }

    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* textField() const { return m_textField; }
    QLineEdit* folderField() const { return m_folderField; }
    QCheckBox* subfolders() const { return m_subfolders; }
    QCheckBox* caseSensitive() const { return m_caseSensitive; }
    QCheckBox* hidden() const { return m_hidden; }
    QLineEdit* minSize() const { return m_minSize; }
    QLineEdit* maxSize() const { return m_maxSize; }
    QLineEdit* days() const { return m_days; }
    QTableView* table() const { return m_table; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* goButton() const { return m_goButton; }

    static constexpr int drainIntervalMs = 150;
    static inline const QString frameKey = QStringLiteral("FindWindow");

protected:
    void reject() override;

private:
    struct Shared;
    struct Running;

    void buildView();
    void setStatus(const QString& text);
    void windowWillClose();
    void goTo(int row);

    QLineEdit* m_nameField;
    QLineEdit* m_textField;
    QLineEdit* m_folderField;
    QCheckBox* m_subfolders;
    QCheckBox* m_caseSensitive;
    QCheckBox* m_hidden;
    QLineEdit* m_minSize;
    QLineEdit* m_maxSize;
    QLineEdit* m_days;
    QLabel* m_status;
    QTableView* m_table;
    QPushButton* m_searchButton;
    QPushButton* m_goButton;
    FindResultsModel* m_model;
    QString m_statusText;
    std::unique_ptr<Running> m_running;
    std::shared_ptr<Shared> m_shared;
};
