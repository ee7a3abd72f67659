#pragma once

#include "files/Location.h"

// A location with "." and ".." components resolved and repeated or trailing
// slashes removed, on the bytes of its path ("/" stays "/"; ".." at the root
// stays at the root). Server locations keep their server.
Location standardLocation(const Location& location);
