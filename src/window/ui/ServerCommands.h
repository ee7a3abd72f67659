#pragma once

#include "servers/Connection.h"

#include <QString>

#include <optional>

class CommandContext;
class CommandRegistry;
class PanelController;
class QWidget;

// The window's commands that reach servers from the Net menu and the places
// menu: connect a panel to a saved or discovered server, logging in when the
// server asks; remember a login; disconnect; clear every saved password.
namespace ServerCommands {
// connectToServer, showNetwork, disconnect and clearCredentials.
void install(CommandRegistry& commands, CommandContext& context);

// The connection manager for `panel`, then what it chose.
void showConnections(CommandContext& context, PanelController* panel);
// The network browser for `panel`, then a connect to the chosen server.
void browseNetwork(CommandContext& context, PanelController* panel);
// The connect flow: logins asked for and retried until the server accepts,
// the user cancels or the server fails otherwise.
void connect(CommandContext& context, PanelController* panel, Connection connection);
// Saves the connection with `password` in the keyring; false (after an
// alert) when the keyring refused, and then the list is unchanged.
bool rememberLogin(QWidget* parent, Connection connection, const QString& password,
                   const QString& share);
void disconnect(CommandContext& context);
void clearCredentials(CommandContext& context);
// Whether the active panel's folder lies on a volume Disconnect can eject.
bool onEjectableVolume(const CommandContext& context);
} // namespace ServerCommands
