#pragma once

#include "sync/SyncRow.h"
#include "sync/SyncSide.h"

#include <QDialog>

#include <memory>
#include <thread>

class JobCenter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class TaskContext;

// "Synchronize Folders": two folders (local, or one of them on a server),
// compared recursively in the background, every difference listed with the
// action the chosen mode gives it, each row's action changeable (its context
// menu, or Right / Left to copy that way, Shift+Right / Shift+Left to delete
// on that side, Space to leave it), a preview of what will happen, and the
// synchronization as a job. Escape stops a comparison, else closes the window.
class SyncWindow : public QDialog {
    Q_OBJECT
public:
    SyncWindow(const SyncSide& left, const SyncSide& right, JobCenter& center,
               QWidget* parent = nullptr);
    ~SyncWindow() override;

    // Starts comparing (the Compare button).
    void compare();
    bool isComparing() const { return m_worker.joinable() && m_comparing; }
    const SyncRows& rows() const { return m_rows; }

Q_SIGNALS:
    // A comparison has ended and its rows are shown (or its failure).
    void compared();
    // A synchronization job has ended.
    void synchronized();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setAction(SyncAction action);
    void applyMode();
    void showRows();
    void updatePreview();
    void updateProgress();
    void finishComparing(SyncRows rows, const QString& failure, int generation);
    void stopComparing();
    void synchronize();
    std::optional<SyncSide> sideFrom(const QLineEdit* edit, const SyncSide& given,
                                     QString& problem) const;

    SyncSide m_left;
    SyncSide m_right;
    SyncSide m_comparedLeft;
    SyncSide m_comparedRight;
    JobCenter& m_center;
    QLineEdit* m_leftEdit;
    QLineEdit* m_rightEdit;
    QComboBox* m_mode;
    QComboBox* m_compareBy;
    QLineEdit* m_include;
    QLineEdit* m_exclude;
    QPushButton* m_compareButton;
    QLabel* m_status;
    QTableWidget* m_table;
    QLabel* m_preview;
    QPushButton* m_syncButton;
    QTimer* m_progressTimer;

    SyncRows m_rows;
    std::shared_ptr<TaskContext> m_context;
    std::thread m_worker;
    bool m_comparing = false;
    int m_generation = 0;
};
