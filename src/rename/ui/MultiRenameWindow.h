#pragma once

#include "base/Location.h"
#include "base/UniqueFd.h"
#include "files/FileItem.h"
#include "rename/RenamePair.h"
#include "rename/RenameRules.h"

#include <QDialog>
#include <QList>

class Job;
class JobCenter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// Renames many items of one local folder at once: masks, a counter, a search
// and replace and a case change, with a preview of every new name that shows
// each problem before anything happens. Rename runs one job; Undo, offered
// right after, gives the items their names back.
class MultiRenameWindow : public QDialog {
    Q_OBJECT
public:
    MultiRenameWindow(const Location& folder, QList<FileItem> items, JobCenter& center,
                      QWidget* parent = nullptr);

    RenameRules rules() const;

Q_SIGNALS:
    // Names in the folder changed (after a rename or an undo, also a partial one).
    void renamed(const QByteArray& cursorName);

private:
    void buildFields();
    void updatePreview();
    void rename();
    void undo();
    void run(const QString& title, const QList<RenamePair>& pairs, bool undoing);
    void finished(const QList<RenamePair>& steps, bool undoing);
    void setRunning(bool running);
    bool taken(const QByteArray& name) const;
    void jobsChanged();

    Location m_folder;
    UniqueFd m_folderFd;
    QList<FileItem> m_items;
    JobCenter& m_center;
    // The steps of the last rename and of the undos after it.
    QList<RenamePair> m_history;
    QList<RenamePair> m_undo;
    bool m_running = false;
    // The job of the running rename, for telling when it went without
    // ending (a waiting job that was cancelled never completes). Only
    // compared, never followed.
    const Job* m_job = nullptr;
    bool m_hasProblems = false;

    QLineEdit* m_nameMask = nullptr;
    QLineEdit* m_extensionMask = nullptr;
    QSpinBox* m_counterStart = nullptr;
    QSpinBox* m_counterStep = nullptr;
    QSpinBox* m_counterDigits = nullptr;
    QLineEdit* m_search = nullptr;
    QLineEdit* m_replacement = nullptr;
    QCheckBox* m_regularExpression = nullptr;
    QCheckBox* m_caseSensitive = nullptr;
    QComboBox* m_caseChange = nullptr;
    QTableWidget* m_preview = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_renameButton = nullptr;
    QPushButton* m_undoButton = nullptr;
};
