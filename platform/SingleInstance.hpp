#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// One running copy of the application per state folder. The first start claims the name and
// listens; a later start hands its arguments to the first and should then exit. Main thread only.
class SingleInstance {
public:
    enum class Claim {
        first,      // this process holds the name and will hear later starts
        handedOver, // another process holds it and answered that it has the arguments now
        failed,     // neither: the name could not be claimed or reached (run on alone)
    };

    virtual ~SingleInstance() = default;

    // Claims the name, or hands `arguments` to the process that holds it.
    virtual Claim claim(const std::vector<std::string>& arguments) = 0;
    // Receives each later start's arguments, on a later main-loop turn.
    virtual void setOnHandOver(std::function<void(std::vector<std::string> arguments)> handler) = 0;
    // Stops listening and gives up the name (before a relaunch, so the new process does not hand
    // itself back to this one).
    virtual void release() = 0;
};

} // namespace platform
