/*
 * Lets the user choose a hash and either one named checksum file or one beside each file, and
 * packs the choice into a ChecksumRequest. The constructor builds the widgets first and connects
 * them last; from then on a change of the name or the mode runs update(), which decides whether
 * Create is enabled. A change of hash goes through algorithmChanged(), which swaps the extension
 * in the name. m_extension ties these steps together: it holds the extension of the current hash,
 * with its dot.
 */
#include "checksums/ui/CreateChecksumsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CreateChecksumsDialog::CreateChecksumsDialog(const QByteArray& folder,
                                             const QList<QByteArray>& items, QWidget* parent)
    : QDialog(parent)
    , m_folder(folder)
    , m_items(items) {
    setWindowTitle(QStringLiteral("Create Checksum File"));
    auto* layout = new QVBoxLayout(this);
    const QString what =
        items.size() == 1
            ? QStringLiteral("\u201C") + QString::fromUtf8(items.first()) + QStringLiteral("\u201D")
            : QString::number(items.size()) + QStringLiteral(" items");
    // Folders among them are listed with every file inside.
    auto* intro = new QLabel(QStringLiteral("Checksums of ") + what);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    m_algorithm = new QComboBox;
    m_algorithm->setObjectName(QStringLiteral("algorithm"));
    // The enumerator travels as the entry's data, from which request() and algorithmChanged() cast
    // it back.
    for (ChecksumAlgorithm algorithm : ChecksumAlgorithms::all())
        m_algorithm->addItem(ChecksumAlgorithms::title(algorithm), int(algorithm));
    form->addRow(QStringLiteral("&Hash:"), m_algorithm);
    layout->addLayout(form);

    m_oneFile = new QRadioButton(QStringLiteral("&One file for all, named:"));
    m_oneFile->setObjectName(QStringLiteral("oneFile"));
    m_oneFile->setChecked(true);
    layout->addWidget(m_oneFile);
    // The combo box selects its first entry by itself, so the name and the extension start out
    // matching it.
    const ChecksumAlgorithm first = ChecksumAlgorithms::all().first();
    m_extension = '.' + ChecksumAlgorithms::extension(first);
    m_fileName =
        new QLineEdit(QString::fromUtf8(ChecksumRequest::defaultFileName(folder, items, first)));
    m_fileName->setObjectName(QStringLiteral("fileName"));
    layout->addWidget(m_fileName);
    m_onePerFile = new QRadioButton(QStringLiteral("One file &beside each file (FILE") +
                                    QString::fromUtf8(m_extension) + QStringLiteral(")"));
    m_onePerFile->setObjectName(QStringLiteral("onePerFile"));
    layout->addWidget(m_onePerFile);

    m_problem = new QLabel;
    m_problem->setObjectName(QStringLiteral("problem"));
    layout->addWidget(m_problem);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    m_create = buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
    // Cancel would otherwise take the default once it had the focus, and
    // Return in the name would then cancel.
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    m_create->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected once the widgets exist: update() uses m_problem and m_create, which setChecked()
    // above would otherwise reach before they are made.
    connect(m_algorithm, &QComboBox::currentIndexChanged, this,
            &CreateChecksumsDialog::algorithmChanged);
    // Choosing the other radio button unchecks this one, so its toggled() covers both directions.
    connect(m_oneFile, &QRadioButton::toggled, this, &CreateChecksumsDialog::update);
    connect(m_fileName, &QLineEdit::textChanged, this, &CreateChecksumsDialog::update);

    // No signal has run update() so far, so the first state of the form is set here.
    update();
}

void CreateChecksumsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once shown, else the dialog gives the focus to a widget of its own
    // choice. The name without its extension is selected, ready to be typed
    // over.
    m_fileName->setFocus();
    // With the extension ".sha256", the name "photos.sha256" gets its first 13 - 7 = 6 characters
    // selected, "photos".
    m_fileName->setSelection(0, int(m_fileName->text().size() - m_extension.size()));
}

ChecksumRequest CreateChecksumsDialog::request() const {
    ChecksumRequest request;
    request.folder = m_folder;
    request.items = m_items;
    request.algorithm = ChecksumAlgorithm(m_algorithm->currentData().toInt());
    request.onePerFile = m_onePerFile->isChecked();
    // Filled in even when the field is disabled; onePerFile tells whether the name applies.
    request.fileName = m_fileName->text().toUtf8();
    return request;
}

void CreateChecksumsDialog::algorithmChanged() {
    const auto algorithm = ChecksumAlgorithm(m_algorithm->currentData().toInt());
    const QByteArray extension = '.' + ChecksumAlgorithms::extension(algorithm);
    // Only an extension the dialog gave is changed; one the user typed stays.
    QString name = m_fileName->text();
    // Still the extension of the previous hash, as m_extension is replaced at the end of this
    // method.
    const QString old = QString::fromUtf8(m_extension);
    // Going from ".sha256" to ".md5", "photos.sha256" becomes "photos.md5". A changed text emits
    // textChanged(), so update() checks the new name at once.
    if (name.endsWith(old))
        m_fileName->setText(name.left(name.size() - old.size()) + QString::fromUtf8(extension));
    m_onePerFile->setText(QStringLiteral("One file &beside each file (FILE") +
                          QString::fromUtf8(extension) + QStringLiteral(")"));
    // Set even when the typed name was left alone, so that it keeps matching the chosen hash and
    // the radio button's text.
    m_extension = extension;
}

// Hides QWidget::update(): a call by this name in the dialog checks the form and does not ask for
// a repaint.
void CreateChecksumsDialog::update() {
    const bool oneFile = m_oneFile->isChecked();
    m_fileName->setEnabled(oneFile);
    // With one file beside each file the name is not looked at, so a bad one left in the field
    // does not block Create.
    const QString problem =
        oneFile ? ChecksumRequest::nameProblem(m_fileName->text().toUtf8()) : QString();
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    // While the default button is disabled, Return does not accept the dialog either.
    m_create->setEnabled(problem.isEmpty());
}
