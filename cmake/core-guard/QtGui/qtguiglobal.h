// Placed ahead of Qt's own headers for the core library only: every Qt Gui
// header includes this one, so a core source that reaches Qt Gui stops here.
#error "core code must not include Qt Gui headers; move the code to the ui library"
