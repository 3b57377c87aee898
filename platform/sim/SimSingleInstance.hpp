#pragma once

#include "platform/RunLoop.hpp"
#include "platform/SingleInstance.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::sim {

// The names held by the simulated processes of one machine.
class SimInstanceNames {
public:
    struct Holder;
    std::map<std::string, std::weak_ptr<Holder>> held;
    // Whether `name` is held by a live instance.
    bool isHeld(const std::string& name) const;
    // Makes every claim fail (a name that cannot be reached).
    bool unreachable = false;
};

// A process's claim on a name: hand-overs reach the holder on its run loop's later turn.
class SimSingleInstance final : public SingleInstance {
public:
    SimSingleInstance(RunLoop& loop, SimInstanceNames& names, std::string name);
    ~SimSingleInstance() override;

    Claim claim(const std::vector<std::string>& arguments) override;
    void setOnHandOver(std::function<void(std::vector<std::string>)> handler) override;
    void release() override;

    bool holds() const;
    // Every hand-over this instance sent, in order.
    std::vector<std::vector<std::string>> sent;

private:
    RunLoop& loop_;
    SimInstanceNames& names_;
    std::string name_;
    std::shared_ptr<SimInstanceNames::Holder> holder_;
};

struct SimInstanceNames::Holder {
    RunLoop* loop = nullptr;
    std::function<void(std::vector<std::string>)> handler;
};

} // namespace platform::sim
