/*
 * Lets several instances compete for a name in a shared table, where the first claim wins and
 * later ones post their arguments to the winner's run loop.
 */
#include "platform/sim/SimSingleInstance.hpp"

#include <utility>

namespace platform::sim {

bool SimInstanceNames::isHeld(const std::string& name) const {
    auto found = held.find(name);
    return found != held.end() && !found->second.expired();
}

SimSingleInstance::SimSingleInstance(RunLoop& loop, SimInstanceNames& names, std::string name)
    : loop_(loop), names_(names), name_(std::move(name)), holder_(std::make_shared<SimInstanceNames::Holder>()) {
    holder_->loop = &loop_;
}

SimSingleInstance::~SimSingleInstance() { release(); }

SingleInstance::Claim SimSingleInstance::claim(const std::vector<std::string>& arguments) {
    // Checked first, so even the current holder gets a failure while names are unreachable.
    if (names_.unreachable) return Claim::failed;
    if (holds()) return Claim::first;
    if (auto other = names_.held[name_].lock()) {
        sent.push_back(arguments);
        // The weak pointer drops the hand-over if the holder is destroyed before the task runs.
        // The handler is read at that point, so one set after the claim still receives it.
        std::weak_ptr<SimInstanceNames::Holder> weak = other;
        other->loop->post([weak, arguments] {
            if (auto holder = weak.lock())
                if (holder->handler) holder->handler(arguments);
        });
        return Claim::handedOver;
    }
    names_.held[name_] = holder_;
    return Claim::first;
}

void SimSingleInstance::setOnHandOver(std::function<void(std::vector<std::string>)> handler) {
    holder_->handler = std::move(handler);
}

void SimSingleInstance::release() {
    auto found = names_.held.find(name_);
    // Only the owner may erase the entry; otherwise an instance that was handed over would free
    // the winner's name.
    if (found != names_.held.end() && found->second.lock() == holder_) names_.held.erase(found);
}

bool SimSingleInstance::holds() const {
    auto found = names_.held.find(name_);
    return found != names_.held.end() && found->second.lock() == holder_;
}

} // namespace platform::sim
