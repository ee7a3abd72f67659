#pragma once

#include "checksums/ChecksumCreation.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Asks how to make checksum files of some items of one folder: the hash,
// and one file for all (its name, which follows the hash's extension) or
// one file beside every file.
class CreateChecksumsDialog : public QDialog {
    Q_OBJECT
public:
    CreateChecksumsDialog(const QByteArray& folder, const QList<QByteArray>& items,
                          QWidget* parent = nullptr);

    ChecksumRequest request() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void algorithmChanged();
    void update();

    QByteArray m_folder;
    QList<QByteArray> m_items;
    QByteArray m_extension;
    QComboBox* m_algorithm = nullptr;
    QRadioButton* m_oneFile = nullptr;
    QRadioButton* m_onePerFile = nullptr;
    QLineEdit* m_fileName = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_create = nullptr;
};
