#pragma once

#include "window/MimeApplications.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QListWidget;
class QPushButton;

// "Open With": the applications for the file's type first, then, under
// "Other Applications", every other application that opens files. Return or
// a double click opens with the chosen one.
class OpenWithDialog : public QDialog {
    Q_OBJECT
public:
    OpenWithDialog(const QString& fileName, const QList<DesktopApplication>& forType,
                   const QList<DesktopApplication>& others, QWidget* parent = nullptr);

    // The chosen application once the dialog was accepted.
    std::optional<DesktopApplication> chosen() const;

    QListWidget* list() const { return m_list; }
    QPushButton* openButton() const { return m_open; }

private:
    QList<DesktopApplication> m_applications;
    QListWidget* m_list = nullptr;
    QPushButton* m_open = nullptr;
};
