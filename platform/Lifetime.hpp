#pragma once
// A token owned by an object whose callbacks may outlive it: a callback posted to the run loop
// holds a Lifetime::Watch and runs only while the owner is still alive.
#include <memory>
#include <utility>

namespace platform {

class Lifetime {
public:
    class Watch {
    public:
        Watch() = default;
        // True while the owner of the token exists (main loop only: no owner can die mid-call).
        [[nodiscard]] bool alive() const noexcept { return !flag_.expired(); }
        explicit operator bool() const noexcept { return alive(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<const bool> flag) : flag_(std::move(flag)) {}
        std::weak_ptr<const bool> flag_;
    };

    Lifetime() = default;
    // A copied or moved-into owner is a different object: it gets a token of its own.
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) noexcept { return *this; }

    [[nodiscard]] Watch watch() const { return Watch(flag_); }

    // Ends every watch handed out so far, as if the owner had died, and starts a new token.
    void renew() { flag_ = std::make_shared<const bool>(true); }

    // Wraps fn so that it runs only while the owner lives.
    template <typename Fn>
    [[nodiscard]] auto guard(Fn fn) const {
        return [watch = watch(), fn = std::move(fn)](auto&&... args) mutable {
            if (watch.alive()) fn(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<const bool> flag_ = std::make_shared<const bool>(true);
};

} // namespace platform
