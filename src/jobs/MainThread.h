#pragma once

#include <functional>

// Runs `work` on the main thread and waits for it, for a worker that must ask
// the user something. Called on the main thread itself (or before the
// application object exists) it simply runs `work`, so it can never deadlock
// on itself.
namespace MainThread {
void call(const std::function<void()>& work);
}
