// Reads arbitrary bytes as defaults.json, which the user, other programs or a damaged disk may have
// changed: every key read as each kind the app asks for, then changed and written as the file is.
// Nothing may throw or crash; a number read back is finite, as every reader of a setting relies on.
#include "platform/MemoryUserDefaults.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Change signals queue up and run when asked.
class QueueRunLoop : public platform::RunLoop {
public:
    void post(Task task) override { tasks.push_back(std::move(task)); }
    platform::TimerHandle postAfter(double, Task task) override {
        tasks.push_back(std::move(task));
        return {};
    }
    platform::TimerHandle repeating(double, double, Task) override { return {}; }
    bool isMainThread() const override { return true; }
    void drain() {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
    std::deque<Task> tasks;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // As the app starts: a text that is not one JSON object gives no values.
    const auto read = platform::MemoryUserDefaults::valuesFromText(text);
    if (read) require(read->is_object());
    const nlohmann::json values = read.value_or(nlohmann::json::object());
    QueueRunLoop loop;
    platform::MemoryUserDefaults defaults(loop, values);
    std::vector<std::string> keys;
    for (const auto& item : values.items()) keys.push_back(item.key());
    keys.emplace_back("corve.volume");
    for (const auto& key : keys) {
        (void)defaults.boolValue(key);
        (void)defaults.stringValue(key);
        (void)defaults.stringArrayValue(key);
        if (const auto number = defaults.floatValue(key)) require(std::isfinite(*number));
    }
    int signals = 0;
    auto watch = defaults.observe("corve.volume", [&] { ++signals; });
    defaults.setFloat("corve.volume", 0.5);
    defaults.setString("corve.volume", "loud");
    defaults.remove("corve.volume");
    loop.drain();
    // As the file is written: it must read back as the same values.
    const std::string written = defaults.values().dump(2);
    require(platform::MemoryUserDefaults::valuesFromText(written) == defaults.values());
    return 0;
}
