/*
 * Builds a window with a control for each setting and keeps the controls in step with the
 * preferences store. A user's click or choice goes to the matching setting's set function, which
 * stores it and posts settingsChanged. That signal, whoever caused it, runs refresh(), which reads
 * the stored values back into the controls. This does not go round in circles, because the
 * handlers listen to signals of user action, or, for the thread count, refresh() blocks the
 * signal.
 */
#include "settings/ui/SettingsWindowController.h"

#include "settings/CommandLineSetting.h"
#include "settings/DropSetting.h"
#include "settings/EngineSetting.h"
#include "settings/Notifier.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "settings/VerifySetting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// An option's checkbox with its explanation below, as small print.
QCheckBox* addOptionRow(QVBoxLayout* rows, const Settings::Option& option) {
    auto* row = new QVBoxLayout;
    row->setSpacing(2);
    row->setContentsMargins(0, 0, 0, 0);

    auto* box = new QCheckBox(option.title);
    box->setObjectName(option.key);

    auto* help = new QLabel(option.help);
    help->setWordWrap(true);
    help->setTextFormat(Qt::PlainText);
    // The limit decides where the text wraps and so how tall the row gets.
    help->setMaximumWidth(400);
    help->setContentsMargins(20, 0, 0, 0);
    // A standard text of 13 points gives 13 * 11 / 13 = 11 points.
    QFont small = help->font();
    // Two sizes below the standard text, as small print.
    small.setPointSizeF(small.pointSizeF() * 11.0 / 13.0);
    help->setFont(small);
    QPalette palette = help->palette();
    // The disabled colour makes the text paler while the label itself stays enabled.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
    help->setPalette(palette);

    row->addWidget(box);
    row->addWidget(help);
    // The widgets were made without a parent; joining the layout of the content widget gives them
    // one, which then deletes them.
    rows->addLayout(row);
    return box;
}
} // namespace

SettingsWindowController& SettingsWindowController::shared() {
    // Widgets must go before the application object does; a static object
    // would be destroyed after it.
    static SettingsWindowController* controller = [] {
        auto* created = new SettingsWindowController(Preferences::standard());
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, created, [created] {
            // The controller outlives its window, and a later settingsChanged still calls
            // refresh(). An empty list and null pointers make it skip the controls, so they are
            // reset before the window deletes them.
            created->m_checkboxes.clear();
            created->m_dropChoice = nullptr;
            created->m_commandLine = nullptr;
            created->m_engineThreads = nullptr;
            created->m_verifyCopies = nullptr;
            delete created->m_window;
            created->m_window = nullptr;
        });
        return created;
    }();
    return *controller;
}

SettingsWindowController::SettingsWindowController(Preferences& preferences)
    : m_preferences(preferences)
    , m_window(new QWidget(nullptr, Qt::Window)) {
    m_window->setObjectName(QStringLiteral("settingsWindow"));
    m_window->setWindowTitle(QStringLiteral("Settings"));
    // The rows scroll inside the window: at a large scale factor on a small
    // screen they are taller than the screen.
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setSpacing(12);
    const auto& options = Settings::options();
    for (int tag = 0; tag < int(options.size()); ++tag) {
        const Settings::Option& option = options[size_t(tag)];
        QCheckBox* box = addOptionRow(rows, option);
        // Ties the box to its place in the options' table; toggled() turns it back into a
        // Settings::Index.
        box->setProperty("tag", tag);
        // clicked comes only from the user, not from setChecked(), so refresh() can set the box
        // without storing anything.
        connect(box, &QCheckBox::clicked, this, [this, box] { toggled(box); });
        m_checkboxes << box;
    }
    // Kept out of m_checkboxes, since refresh() uses positions in that list as Settings::Index and
    // this option is not in that table.
    m_verifyCopies = addOptionRow(rows, VerifySetting::option());
    connect(m_verifyCopies, &QCheckBox::clicked, this,
            [this](bool on) { VerifySetting::set(on, m_preferences); });

    m_commandLine = new QCheckBox(QStringLiteral("Show the command line under the panels"));
    m_commandLine->setObjectName(CommandLineSetting::key);
    connect(m_commandLine, &QCheckBox::clicked, this,
            [this](bool on) { CommandLineSetting::setShown(on, m_preferences); });
    rows->addWidget(m_commandLine);

    auto* drop = new QVBoxLayout;
    drop->setSpacing(2);
    auto* dropLabel = new QLabel(QStringLiteral("A drop without Ctrl or Shift:"));
    m_dropChoice = new QComboBox;
    m_dropChoice->setObjectName(DropSetting::key);
    // Each item carries its Choice as data, so neither storing nor refresh() depends on the item's
    // position.
    for (const DropSetting::Entry& entry : DropSetting::entries())
        m_dropChoice->addItem(entry.title, int(entry.choice));
    dropLabel->setBuddy(m_dropChoice);
    // activated is sent for a choice by the user only, unlike currentIndexChanged, which refresh()
    // would trigger too.
    connect(m_dropChoice, &QComboBox::activated, this, [this](int index) {
        DropSetting::set(DropSetting::Choice(m_dropChoice->itemData(index).toInt()), m_preferences);
    });
    drop->addWidget(dropLabel);
    drop->addWidget(m_dropChoice, 0, Qt::AlignLeft);
    rows->addLayout(drop);

    auto* engine = new QVBoxLayout;
    engine->setSpacing(2);
    auto* engineLabel = new QLabel(QStringLiteral("Threads for sizing folders and searching:"));
    m_engineThreads = new QSpinBox;
    m_engineThreads->setObjectName(EngineSetting::key);
    m_engineThreads->setRange(0, EngineSetting::largestOffered);
    // At 0 the engine takes every core the program may run on.
    m_engineThreads->setSpecialValueText(QStringLiteral("Automatic"));
    engineLabel->setBuddy(m_engineThreads);
    connect(m_engineThreads, &QSpinBox::valueChanged, this, [this](int threads) {
        // valueChanged also comes for values set by the program, so one equal to the stored cap is
        // not written again.
        if (threads != EngineSetting::threads(m_preferences))
            EngineSetting::set(threads, m_preferences);
    });
    engine->addWidget(engineLabel);
    engine->addWidget(m_engineThreads, 0, Qt::AlignLeft);
    rows->addLayout(engine);

    rows->addStretch(1);
    // A plain window has no dialog's Escape; settings apply as they are
    // clicked, so closing it loses nothing.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window);
    connect(escape, &QShortcut::activated, m_window, &QWidget::close);
    // Measured alone, so that the wrapped explanations get their height for
    // the width; then handed to the scroll area.
    content->adjustSize();
    const QSize wanted = content->size();
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto* frame = new QVBoxLayout(m_window);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll);
    // Adds the width of the vertical scroll bar, so that it does not take room from the rows;
    // there is no horizontal bar to reach what would be cut off.
    QSize size = wanted + QSize(scroll->verticalScrollBar()->sizeHint().width(), 0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Room for the window manager's frame around it.
        const QRect room = screen->availableGeometry().adjusted(0, 0, -40, -80);
        // Each dimension is limited by itself. With 1920 x 1040 available, the room is 1880 x 960,
        // so a wanted 480 x 1100 becomes 480 x 960 and the rows scroll.
        size = size.boundedTo(room.size());
        m_window->resize(size);
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    } else {
        m_window->resize(size);
    }

    connect(&Notifier::shared(), &Notifier::settingsChanged, this,
            &SettingsWindowController::refresh);
    // The controls were built without values, so they are filled once here rather than at the
    // first change.
    refresh();
}

SettingsWindowController::~SettingsWindowController() {
    // The window has no parent that would delete it; its controls go with it.
    delete m_window;
}

void SettingsWindowController::showWindow() {
    m_window->show();
    // show() does nothing for a window already open behind others, so it is raised and activated
    // as well.
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindowController::toggled(QCheckBox* checkbox) {
    const int tag = checkbox->property("tag").toInt();
    Settings::set(Settings::Index(tag), checkbox->isChecked(), m_preferences);
}

void SettingsWindowController::refresh() {
    // Box number `tag` shows option number `tag`, as the constructor added them in table order.
    for (int tag = 0; tag < m_checkboxes.size(); ++tag)
        m_checkboxes[tag]->setChecked(Settings::isOn(Settings::Index(tag), m_preferences));
    if (m_commandLine)
        m_commandLine->setChecked(CommandLineSetting::isShown(m_preferences));
    if (m_dropChoice)
        m_dropChoice->setCurrentIndex(
            m_dropChoice->findData(int(DropSetting::choice(m_preferences))));
    if (m_verifyCopies)
        m_verifyCopies->setChecked(VerifySetting::isOn(m_preferences));
    if (m_engineThreads) {
        // The box holds at most 256, so a stored 500 shows as 256. Unblocked, that change would
        // reach the handler and overwrite the 500.
        const QSignalBlocker quiet(m_engineThreads);
        m_engineThreads->setValue(EngineSetting::threads(m_preferences));
    }
}
