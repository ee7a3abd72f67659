/*
 * Exercises the password store against a live keyring and against a bus that does not exist.
 * Passwords go in and out through Keychain by account, while KeyringBackend is used directly to
 * plant items that Keychain itself would not write: bytes that are not text, and an item of
 * another service. The session address has to be in the environment before the first keyring call.
 */
#include "ConnectionServers.h"

#include "platform/KeyringBackend.h"
#include "servers/Keychain.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Must differ from Keychain::service, because the test expects removeAll to leave the item stored
// under this name alone.
const QString other = QStringLiteral("Some other program");
}

// One test for the live keyring: removeAll clears every item of ours, so
// parallel test processes on the same keyring would see each other.
TEST(Keychain, LiveKeyring) {
    REQUIRE_CONNECTION_SERVER(keyring, "keyring");
    ConnectionServers::useSessionOf(keyring);
    SCOPED_TRACE("set, get, replace and remove");
    const QString account = QStringLiteral("6F1C2A9E-0000-4000-8000-00000000A001");

    ASSERT_TRUE(Keychain::set(QStringLiteral("p\u00e4ss w\u00f6rd"), account));
    EXPECT_EQ(Keychain::get(account), QStringLiteral("p\u00e4ss w\u00f6rd"));
    ASSERT_TRUE(Keychain::set(QStringLiteral("second"), account));
    EXPECT_EQ(Keychain::get(account), QStringLiteral("second"));
    // Empty is a password of its own, not a removal.
    ASSERT_TRUE(Keychain::set(QString(), account));
    // The result is an optional, so this passes only if it holds an empty string; nullopt would
    // not compare equal.
    EXPECT_EQ(Keychain::get(account), QString());
    EXPECT_TRUE(Keychain::set(std::nullopt, account));
    EXPECT_EQ(Keychain::get(account), std::nullopt);
    EXPECT_TRUE(Keychain::set(std::nullopt, account)) << "removing nothing is no failure";

    SCOPED_TRACE("accounts are separate; data that is not UTF-8 reads as absent");
    ASSERT_TRUE(Keychain::set(QStringLiteral("one"), QStringLiteral("A")));
    ASSERT_TRUE(Keychain::set(QStringLiteral("two"), QStringLiteral("B")));
    EXPECT_EQ(Keychain::get(QStringLiteral("A")), QStringLiteral("one"));
    EXPECT_EQ(Keychain::get(QStringLiteral("B")), QStringLiteral("two"));

    // The bytes 0xff and 0xfe never occur in UTF-8. They are stored through the backend because
    // set takes a QString, which cannot carry them as raw bytes.
    ASSERT_TRUE(KeyringBackend::store(Keychain::service, QStringLiteral("C"), "\xff\xfe bad"));
    EXPECT_EQ(Keychain::get(QStringLiteral("C")), std::nullopt);

    SCOPED_TRACE("removeAll forgets every item of ours, and only ours");
    ASSERT_TRUE(Keychain::set(QStringLiteral("one"), QStringLiteral("saved")));
    ASSERT_TRUE(Keychain::set(QStringLiteral("two"), QStringLiteral("orphan")));
    ASSERT_TRUE(KeyringBackend::store(other, QStringLiteral("saved"), "theirs"));

    // No accounts are passed, yet both items must go, so removal cannot rely on the caller knowing
    // each account.
    Keychain::removeAll({});
    EXPECT_EQ(Keychain::get(QStringLiteral("saved")), std::nullopt);
    EXPECT_EQ(Keychain::get(QStringLiteral("orphan")), std::nullopt);
    EXPECT_EQ(KeyringBackend::lookup(other, QStringLiteral("saved")), QByteArray("theirs"));

    ASSERT_TRUE(Keychain::set(QStringLiteral("three"), QStringLiteral("saved")));
    // An account without an item in the list must not keep the others from being removed.
    Keychain::removeAll({QStringLiteral("saved"), QStringLiteral("never stored")});
    EXPECT_EQ(Keychain::get(QStringLiteral("saved")), std::nullopt);
    // Cleans up by hand, since removeAll does not touch this item and it would stay in the
    // keyring.
    KeyringBackend::remove(other, QStringLiteral("saved"));
}

TEST(Keychain, NoKeyringRefusesAndReadsNothing) {
    // A bus address where no one listens: the store is simply not there.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-no-bus", 1);
    EXPECT_FALSE(Keychain::set(QStringLiteral("secret"), QStringLiteral("A")));
    EXPECT_EQ(Keychain::get(QStringLiteral("A")), std::nullopt);
    // With no keyring, storing fails but removing still succeeds: there is nothing left to remove.
    EXPECT_TRUE(Keychain::set(std::nullopt, QStringLiteral("A")));
}
