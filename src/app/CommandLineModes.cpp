/*
 * Carries out the modes that need no window and prints their results to standard output. main
 * picks one function by the parsed mode and returns its result as the exit status. The self-test,
 * discovery and share listing run under the QCoreApplication main has created, which the event
 * loop in runDiscover needs; help and version run without one.
 */
#include "app/CommandLineModes.h"

#include "app/CommandLineHelp.h"

#include "selftest/SelfTest.h"
#include "servers/NetworkDiscovery.h"
#include "servers/SMB.h"
#include "tasks/TaskContext.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace CommandLineModes {

namespace {

void printLine(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

int printText(const QByteArray& text) {
    // fwrite may only fill the buffer, so a full disk can show up as late as the flush; both must
    // succeed for status 0.
    const bool written =
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size());
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

constexpr int discoverySeconds = 5;
constexpr int smbPort = 445;

} // namespace

int runSelfTest() {
    SelfTest test;
    addAllSelfChecks(test);
    return test.runAll(stdout) ? 0 : 1;
}

int runDiscover() {
    NetworkDiscovery discovery;
    discovery.start();
    // One fixed wait with the event loop running, so that discovery events
    // are delivered; finding servers early does not end it.
    QEventLoop loop;
    QTimer::singleShot(discoverySeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    discovery.stop();

    for (const NetworkDiscovery::Server& server : discovery.servers()) {
        printLine(Connection::rawText(server.kind).toUpper() + QLatin1Char('\t') + server.name +
                  QLatin1Char('\t') + server.host.value_or(QStringLiteral("unresolved")) +
                  QLatin1Char(':') + QString::number(server.port));
    }
    if (discovery.failure())
        printLine(*discovery.failure());
    printLine(QStringLiteral("%1 server(s) found").arg(discovery.servers().size()));
    return 0;
}

int runSmbShares(const CommandLine& commandLine) {
    std::optional<QString> password;
    // A variable that is set but empty still counts as a password, so a failed login then reads
    // "login refused"; unset leaves the optional empty and gives the guest message.
    if (const char* value = std::getenv("WEXLO_SMB_PASSWORD"))
        password = QString::fromLocal8Bit(value);
    TaskContext context;
    // Handlers are tried in order, so LoginNeeded comes before the general ones. listShares
    // returns before the first line is printed, so its failure leaves no partial list.
    try {
        const QStringList shares =
            SMB::listShares(QString::fromLocal8Bit(commandLine.host), smbPort,
                            QString::fromLocal8Bit(commandLine.user), password, context);
        for (const QString& share : shares)
            printLine(share);
        printLine(QStringLiteral("%1 share(s)").arg(shares.size()));
    } catch (const SMB::LoginNeeded&) {
        printLine(password ? QStringLiteral("login refused")
                           : QStringLiteral("login needed (guest refused)"));
    } catch (const Error& e) {
        printLine(QStringLiteral("error: ") + e.description());
    } catch (const std::exception& e) {
        printLine(QStringLiteral("error: ") + QString::fromLocal8Bit(e.what()));
    }
    return 0;
}

int runHelp() {
    return printText(CommandLineHelp::helpText());
}

int runVersion() {
    return printText(CommandLineHelp::versionText());
}

} // namespace CommandLineModes
