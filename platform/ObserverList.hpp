#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/Cancellation.hpp"

namespace platform {

// Observers of one kind of event. Registration hands back a Subscription; an observer
// removed while a notification is being delivered is not called afterwards.
// Main thread only.
template <typename... Args>
class ObserverList {
public:
    using Observer = std::function<void(Args...)>;

    ObserverList() : state_(std::make_shared<State>()) {}

    Subscription add(Observer observer) {
        const auto id = state_->next++;
        state_->observers.emplace(id, std::make_shared<Observer>(std::move(observer)));
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock()) state->observers.erase(id);
        });
    }

    void notify(const Args&... args) const {
        // Snapshot by id so that observers may add or remove observers while being called.
        std::vector<std::uint64_t> ids;
        ids.reserve(state_->observers.size());
        for (const auto& entry : state_->observers) ids.push_back(entry.first);
        auto keep = state_;
        for (auto id : ids) {
            auto found = keep->observers.find(id);
            if (found == keep->observers.end()) continue;
            auto observer = found->second;
            (*observer)(args...);
        }
    }

    bool empty() const { return state_->observers.empty(); }
    std::size_t size() const { return state_->observers.size(); }

private:
    struct State {
        std::uint64_t next = 1;
        std::map<std::uint64_t, std::shared_ptr<Observer>> observers;
    };
    std::shared_ptr<State> state_;
};

} // namespace platform
