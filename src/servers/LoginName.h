#pragma once

#include <QString>

// The login name of the account the program runs as: the user offered for
// new connections and in the login question when a connection names none.
QString currentLoginName();
