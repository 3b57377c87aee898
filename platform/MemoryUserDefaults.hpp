#pragma once

#include <map>
#include <optional>
#include <set>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/Lifetime.hpp"
#include "platform/ObserverList.hpp"
#include "platform/RunLoop.hpp"
#include "platform/UserDefaults.hpp"

namespace platform {

// User defaults held as one JSON object in memory. Change signals go through the run loop.
// Subclasses that keep the values on disk override persist().
class MemoryUserDefaults : public UserDefaults {
public:
    explicit MemoryUserDefaults(RunLoop& runLoop, nlohmann::json initial = nlohmann::json::object());

    std::optional<bool> boolValue(std::string_view key) const override;
    std::optional<std::string> stringValue(std::string_view key) const override;
    std::optional<std::vector<std::string>> stringArrayValue(std::string_view key) const override;
    std::optional<double> floatValue(std::string_view key) const override;

    void setBool(std::string_view key, bool value) override;
    void setString(std::string_view key, std::string_view value) override;
    void setStringArray(std::string_view key, const std::vector<std::string>& value) override;
    void setFloat(std::string_view key, double value) override;
    void remove(std::string_view key) override;
    void removeAll() override;

    Subscription observe(std::string_view key, std::function<void()> observer) override;

    const nlohmann::json& values() const { return values_; }

    // The values a defaults file's text holds (the file's one JSON object, as values() is written);
    // none when the text is not JSON or not an object, as the user, another program or a damaged
    // disk may leave it.
    static std::optional<nlohmann::json> valuesFromText(std::string_view text);

protected:
    // False when the values could not be kept; they stay in memory and the next change tries again.
    virtual bool persist(const nlohmann::json& values);

private:
    const nlohmann::json* find(std::string_view key) const;
    void store(std::string_view key, nlohmann::json value);
    void changed(const std::string& key);

    RunLoop& runLoop_;
    nlohmann::json values_;
    std::map<std::string, ObserverList<>, std::less<>> observers_;
    std::set<std::string> pending_; // keys whose change signal is posted and not yet delivered
    Lifetime lifetime_;
};

} // namespace platform
