// Placed ahead of Qt's own headers for the core library only: every Qt Widgets
// header includes this one, so a core source that reaches Qt Widgets stops here.
#error "core code must not include Qt Widgets headers; move the code to the ui library"
