#include "ModalScript.h"
#include "WindowFixture.h"

#include "panels/PanelController.h"
#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// Disconnect on drives, against udev and udisks2 running for this test alone
// (tests/window/drive-session.sh): a disk image attached and mounted through
// udisks, as the desktop does when a user opens one, lies under /media like
// any drive.
namespace {

struct Ran {
    int status = -1;
    QString output;
};

Ran runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// Whatever `text` captures with `pattern`'s first group, or empty.
QString captured(const QString& text, const char* pattern) {
    return QRegularExpression(QLatin1String(pattern)).match(text).captured(1);
}

bool isMountPoint(const QByteArray& path) {
    for (const MountTable::Mount& mount : MountTable::current())
        if (mount.mountPoint == path)
            return true;
    return false;
}

// An ext4 image with the given label and a file "notes.txt" in a folder
// "docs", attached as a loop device and mounted through udisks.
class DiskImage {
public:
    explicit DiskImage(const QString& label)
        : file(QString::fromLocal8Bit(qgetenv("QUORVANE_DRIVE_STATE")) + QLatin1Char('/') + label +
               QStringLiteral(".img")) {
        QFile image(file);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(16 << 20))
            return;
        image.close();
        if (runTool(QStringLiteral("/usr/sbin/mkfs.ext4"),
                    {QStringLiteral("-q"), QStringLiteral("-L"), label, file})
                .status != 0)
            return;
        attach();
        if (mountPoint.isEmpty())
            return;
        QFile notes(QFile::decodeName(mountPoint + "/docs/notes.txt"));
        if (!QDir().mkpath(QFile::decodeName(mountPoint + "/docs")) ||
            !notes.open(QIODevice::WriteOnly) || notes.write("kept\n") != 5)
            mountPoint.clear();
    }
    ~DiskImage() {
        // What the test left attached goes; drive-session.sh sweeps the rest.
        if (isMountPoint(mountPoint))
            udisks("unmount");
        if (isAttached())
            udisks("loop-delete");
    }
    DiskImage(const DiskImage&) = delete;
    DiskImage& operator=(const DiskImage&) = delete;

    // Attaches and mounts the image (again): sets device and mountPoint.
    void attach() {
        const Ran setup = runTool(QStringLiteral("/usr/bin/udisksctl"),
                                  {QStringLiteral("loop-setup"), QStringLiteral("--file"), file,
                                   QStringLiteral("--no-user-interaction")});
        device = captured(setup.output, R"( as (/dev/loop\d+)\.)").toUtf8();
        mountPoint = captured(udisks("mount"), R"( at (/\S+))").toUtf8();
        EXPECT_FALSE(mountPoint.isEmpty()) << setup.output.toStdString();
    }
    QString udisks(const char* verb) const {
        return runTool(QStringLiteral("/usr/bin/udisksctl"),
                       {QLatin1String(verb),
                        QStringLiteral("--block-device=") + QString::fromUtf8(device),
                        QStringLiteral("--no-user-interaction")})
            .output;
    }
    bool isAttached() const {
        return !device.isEmpty() &&
               QFile::exists(QStringLiteral("/sys/class/block/") +
                             QString::fromUtf8(device.mid(5)) + QStringLiteral("/loop"));
    }
    QString readNotes() const {
        QFile notes(QFile::decodeName(mountPoint + "/docs/notes.txt"));
        return notes.open(QIODevice::ReadOnly) ? QString::fromUtf8(notes.readAll()) : QString();
    }

    QString file;
    QByteArray device;
    QByteArray mountPoint;
};

class DriveCommandsTest : public WindowTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QUORVANE_DRIVE_STATE")) {
            if (qgetenv("CI") == "true")
                FAIL() << "udisks did not run for this test (see drive-session.sh)";
            GTEST_SKIP() << "udisks not available";
        }
        WindowTest::SetUp();
    }
    // Both panels inside the drive, the left one active.
    void openInside(const DiskImage& drive) {
        open();
        window->left()->navigate(Location::local(drive.mountPoint + "/docs"));
        window->right()->navigate(Location::local(drive.mountPoint));
        ASSERT_EQ(window->left()->currentURL().path(), drive.mountPoint + "/docs");
        ASSERT_EQ(window->right()->currentURL().path(), drive.mountPoint);
        window->panelDidBecomeActive(window->left());
    }
};
} // namespace

// The volume is unmounted and the image's loop device deleted, as the
// desktop's eject does; both panels go home, nothing is asked, and what was
// written to the drive is on the image.
TEST_F(DriveCommandsTest, DisconnectEjectsADiskImageAndSendsItsPanelsHome) {
    DiskImage drive(QStringLiteral("Backup"));
    ASSERT_FALSE(drive.mountPoint.isEmpty());
    EXPECT_TRUE(drive.mountPoint.startsWith("/media/")) << drive.mountPoint.data();
    openInside(drive);

    ModalScript none;
    // Disconnect is enabled only on a volume it can eject.
    ASSERT_TRUE(perform("disconnect"));
    EXPECT_EQ(none.seen, QStringList());
    EXPECT_EQ(window->left()->currentURL().path(), qgetenv("HOME"));
    EXPECT_EQ(window->right()->currentURL().path(), qgetenv("HOME"));
    EXPECT_FALSE(isMountPoint(drive.mountPoint));
    EXPECT_FALSE(drive.isAttached()) << "the loop device stays";

    drive.attach();
    EXPECT_EQ(drive.readNotes(), QStringLiteral("kept\n"));
}

// A program working inside the drive keeps it busy: the panels inside have
// gone home, the alert gives udisks's reason, the drive stays mounted with
// its files, and the window goes on working; once the program is gone the
// same command ejects it.
TEST_F(DriveCommandsTest, ABusyDriveCannotBeDisconnectedAndStaysIntact) {
    DiskImage drive(QStringLiteral("Busy"));
    ASSERT_FALSE(drive.mountPoint.isEmpty());
    openInside(drive);
    QProcess holder;
    holder.setWorkingDirectory(QFile::decodeName(drive.mountPoint + "/docs"));
    holder.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(holder.waitForStarted());

    {
        ModalScript script;
        script.press(QStringLiteral("OK"));
        ASSERT_TRUE(perform("disconnect"));
        ASSERT_EQ(script.seen.size(), 1) << script.seen.join(u'\n').toStdString();
        EXPECT_EQ(script.seen[0].section(u'|', 0, 1),
                  QStringLiteral("alert|Cannot disconnect \u201CBusy\u201D"));
        EXPECT_TRUE(script.seen[0].section(u'|', 2).contains(QStringLiteral("target is busy")))
            << script.seen[0].toStdString();
        EXPECT_FALSE(script.seen[0].contains(QStringLiteral("GDBus"))) << "the reason alone";
    }
    EXPECT_EQ(window->left()->currentURL().path(), qgetenv("HOME"));
    EXPECT_EQ(window->right()->currentURL().path(), qgetenv("HOME"));
    EXPECT_TRUE(isMountPoint(drive.mountPoint));
    EXPECT_TRUE(drive.isAttached());
    EXPECT_EQ(drive.readNotes(), QStringLiteral("kept\n"));

    SCOPED_TRACE("the window still works: back into the drive, and out once it is free");
    window->left()->navigate(Location::local(drive.mountPoint));
    EXPECT_EQ(window->left()->currentURL().path(), drive.mountPoint);
    EXPECT_TRUE(rows(window->left()).contains(QStringLiteral("docs")));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    ModalScript none;
    ASSERT_TRUE(perform("disconnect"));
    EXPECT_EQ(none.seen, QStringList());
    EXPECT_EQ(window->left()->currentURL().path(), qgetenv("HOME"));
    EXPECT_FALSE(isMountPoint(drive.mountPoint));
    EXPECT_FALSE(drive.isAttached());
}
