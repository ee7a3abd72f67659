#pragma once

#include "tasks/TaskContext.h"

#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Runs one short piece of blocking work (create a folder, log in, mount a
// share) on a background thread while the main thread waits in a modal loop:
// the window takes no input but keeps repainting, and after half a second a
// small wait window with the title, the elapsed time and "Cancel" shows. The
// caller gets the work's value, or its exception, as if it had run inline.
//
// Call on the main thread only. The work must watch its TaskContext: Cancel
// (or Escape) only cancels the context and the window stays until the work
// returns. A cancelled work usually throws Cancelled, which reaches the caller.
namespace ModalWait {
namespace detail {
// Runs `work` on a worker thread and the wait window modally until it is done;
// rethrows what the work threw; throws Cancelled if the loop ends without an
// outcome.
void run(const QString& title, const std::function<void(TaskContext&)>& work);
} // namespace detail

template <typename Work>
auto run(const QString& title, Work&& work) -> std::invoke_result_t<Work&, TaskContext&> {
    using Result = std::invoke_result_t<Work&, TaskContext&>;
    if constexpr (std::is_void_v<Result>) {
        detail::run(title, [&work](TaskContext& context) { work(context); });
    } else {
        // Written by the worker before it hands its outcome to the main
        // thread, read here only after that hand-over.
        std::optional<Result> value;
        detail::run(title, [&work, &value](TaskContext& context) { value.emplace(work(context)); });
        return std::move(*value);
    }
}
} // namespace ModalWait
