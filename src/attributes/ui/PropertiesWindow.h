#pragma once

#include "attributes/AttributeChange.h"
#include "attributes/ItemFacts.h"
#include "base/Location.h"

#include <QDialog>
#include <QList>

#include <atomic>
#include <memory>
#include <thread>

class Job;
class JobCenter;
class PermissionGrid;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
struct FolderSize;

// The properties of local items: name, type, size (folders measured in the
// background), dates, owner, group, link target and permissions. Several
// items are shown together, where they differ as mixed. Apply changes the
// mode, owner and group as one job of the job center, on the items and,
// when asked, on what their folders hold.
class PropertiesWindow : public QDialog {
    Q_OBJECT
public:
    PropertiesWindow(QList<Location> items, JobCenter& center, QWidget* parent = nullptr);
    ~PropertiesWindow() override;

    // What Apply would do now.
    AttributeChange change() const;

Q_SIGNALS:
    // Attributes of the items (or inside them) changed, also in part.
    void attributesChanged();

private:
    void load();
    void fillFacts();
    void fillAccounts();
    void measure();
    void measured(const FolderSize& folders);
    void apply();
    void finished();
    void setRunning(bool running);
    void updateApply();
    void jobsChanged();

    QList<Location> m_items;
    QList<ItemFacts> m_facts;
    JobCenter& m_center;
    bool m_running = false;
    bool m_hasModes = false;    // links alone have none to show
    const Job* m_job = nullptr; // only compared, never followed
    std::shared_ptr<std::atomic<bool>> m_stopSizing;
    std::thread m_sizer;

    QFormLayout* m_form = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_type = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_modified = nullptr;
    QLabel* m_accessed = nullptr;
    QLabel* m_statusChanged = nullptr;
    QLabel* m_created = nullptr;
    QLabel* m_linkTarget = nullptr;
    QComboBox* m_owner = nullptr;
    QComboBox* m_group = nullptr;
    PermissionGrid* m_grid = nullptr;
    QCheckBox* m_intoFolders = nullptr;
    QCheckBox* m_intoFiles = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_applyButton = nullptr;
};
