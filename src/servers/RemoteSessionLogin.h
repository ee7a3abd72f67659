#pragma once

// The login retry of RemoteSession's operations, for the source files of the
// session itself: a template, so each of them needs its definition.

#include "servers/RemoteSession.h"

#include <type_traits>

template <typename Step>
auto RemoteSession::withLogin(Step step) -> decltype(step(std::declval<const RemoteTransport&>())) {
    for (;;) {
        const int used = generation();
        const std::shared_ptr<const RemoteTransport> through = transport();
        try {
            if constexpr (std::is_void_v<decltype(step(*through))>) {
                step(*through);
                announceAccepted();
                return;
            } else {
                auto result = step(*through);
                announceAccepted();
                return result;
            }
        } catch (const Error& e) {
            if (!isLoginFailure(e) || !renewPassword(used))
                throw;
        }
    }
}
