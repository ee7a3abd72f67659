/*
 * Turns user and group ids into names through the system's account database, and lists the
 * accounts an item can be given to. Single ids go through the reentrant lookups and come out as
 * display text; the two lists drop repeated ids and share one sort. The list functions walk the
 * process-wide passwd and group cursors, so two threads must not run them at once.
 */
#include "attributes/Accounts.h"

#include <QSet>

#include <algorithm>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

QString userName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

QString groupName(gid_t gid) {
    // A group record carries its member list, hence more room than for a user. A record that still
    // does not fit gives an empty name, and callers show the number.
    std::vector<char> buffer(65536);
    group entry;
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->gr_name);
}

// For example "root (0)", or "1005" when the name is empty.
QString text(const QString& name, unsigned id) {
    return name.isEmpty() ? QString::number(id)
                          : name + QStringLiteral(" (") + QString::number(id) + QLatin1Char(')');
}

void sortByName(QList<Accounts::Account>& accounts) {
    // Equal names fall back to the id, which keeps the order fixed between calls.
    std::sort(accounts.begin(), accounts.end(),
              [](const Accounts::Account& a, const Accounts::Account& b) {
                  return a.name == b.name ? a.id < b.id : a.name < b.name;
              });
}
} // namespace

namespace Accounts {

QString userText(uid_t uid) {
    return text(userName(uid), uid);
}

QString groupText(gid_t gid) {
    return text(groupName(gid), gid);
}

bool mayChangeOwner() {
    return ::geteuid() == 0;
}

QList<Account> users() {
    QList<Account> found;
    QSet<unsigned> seen;
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        // Several names may share one id; the first one listed wins.
        if (!seen.contains(entry->pw_uid)) {
            seen.insert(entry->pw_uid);
            found << Account{entry->pw_uid, QString::fromLocal8Bit(entry->pw_name)};
        }
    }
    ::endpwent();
    sortByName(found);
    return found;
}

QList<Account> assignableGroups() {
    QList<Account> found;
    QSet<unsigned> seen;
    const auto add = [&](gid_t gid, const QString& name) {
        if (seen.contains(gid))
            return;
        seen.insert(gid);
        found << Account{gid, name};
    };
    if (::geteuid() == 0) {
        ::setgrent();
        while (const group* entry = ::getgrent())
            add(entry->gr_gid, QString::fromLocal8Bit(entry->gr_name));
        ::endgrent();
    } else {
        // The effective group need not be among the supplementary ones, so it is added by itself;
        // `seen` drops it if it turns up again.
        add(::getegid(), groupName(::getegid()));
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(std::size_t(std::max(count, 0)));
        const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
        for (int i = 0; i < got; ++i)
            add(groups[std::size_t(i)], groupName(groups[std::size_t(i)]));
    }
    // Done before sorting, so nameless groups are ordered by the digits shown.
    for (Account& account : found)
        if (account.name.isEmpty())
            account.name = QString::number(account.id);
    sortByName(found);
    return found;
}
} // namespace Accounts
