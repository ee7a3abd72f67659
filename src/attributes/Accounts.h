#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

// The users and groups of the system by name and number, and which of them
// this process may give items to.
namespace Accounts {
struct Account {
    unsigned id = 0;
    QString name;
    friend bool operator==(const Account&, const Account&) = default;
};

// "name (id)", or the bare number for an id without a name.
QString userText(uid_t uid);
QString groupText(gid_t gid);

// Only root gives items to another owner.
bool mayChangeOwner();
// Every user, by name (root only has a use for it).
QList<Account> users();
// The groups items may be given to: every group for root, else the
// process's own groups (the kernel refuses the others); by name.
QList<Account> assignableGroups();
} // namespace Accounts
