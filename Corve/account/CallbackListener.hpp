#pragma once
// The loopback end of a browser sign-in: a one-shot HTTP listener on 127.0.0.1 that waits for
// GET /callback with the expected state.

#include "platform/RunLoop.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corve {

class CallbackListener {
public:
    // What the browser brought back with the right state: the code, or the issuer's error.
    struct Callback {
        std::optional<std::string> code;
        std::optional<std::string> error;
    };

    // Listens on 127.0.0.1 at a port the system picks; none when no socket can be had. Requests
    // to other paths get 404, a callback with another state 400 (the wait goes on); the first
    // callback with `state` gets 200 and a short page, ends the listening, and reaches `onCallback`
    // on the main loop. Nothing is called after the listener is gone.
    static std::unique_ptr<CallbackListener> start(platform::RunLoop& runLoop, std::string state,
                                                   std::function<void(Callback)> onCallback);
    ~CallbackListener();
    CallbackListener(const CallbackListener&) = delete;
    CallbackListener& operator=(const CallbackListener&) = delete;

    int port() const;
    std::string redirectURI() const { return "http://127.0.0.1:" + std::to_string(port()) + "/callback"; }

    struct Impl;

private:
    explicit CallbackListener(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

} // namespace corve
