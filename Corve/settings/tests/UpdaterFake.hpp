/*
 * Stands in for the update framework without doing any updating: calls from the code under test
 * are stored or counted, and the test plays the framework's part by reporting the can-check flag,
 * showing prompts or firing the stored callbacks. State is stored before observers are notified,
 * so an observer that reads back sees the new value.
 */
#pragma once
// A scripted update framework: settings, can-check flag and callbacks the test drives by hand.

#include "Corve/settings/UpdaterFramework.hpp"
#include "platform/ObserverList.hpp"

#include <optional>
#include <vector>

namespace corve::testing {

class ScriptedUpdateFramework : public UpdateFramework {
public:
    ScriptedUpdateFramework(bool automaticChecks, bool automaticDownloads)
        : checks_(automaticChecks), downloads_(automaticDownloads) {}

    void start(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }
    bool automaticallyChecksForUpdates() const override { return checks_; }
    void setAutomaticallyChecksForUpdates(bool on) override {
        // Each write counts, even one that repeats the current value, so redundant writes show up;
        // the constructor's initial values do not count.
        checks_ = on;
        ++settingWrites;
    }
    bool automaticallyDownloadsUpdates() const override { return downloads_; }
    void setAutomaticallyDownloadsUpdates(bool on) override {
        downloads_ = on;
        ++settingWrites;
    }
    bool canCheckForUpdates() const override { return canCheck_; }
    platform::Subscription observeCanCheck(std::function<void()> observer) override {
        return canCheckObservers_.add(std::move(observer));
    }
    void checkForUpdates() override { ++checks; }
    std::optional<UpdatePrompt> prompt() const override { return prompt_; }
    platform::Subscription observePrompt(std::function<void()> observer) override {
        return promptObservers_.add(std::move(observer));
    }
    void answerPrompt(UpdateChoice choice) override {
        // Recorded before the prompt is cleared, so observers notified by the clearing already
        // find the answer.
        answers.push_back(choice);
        showPrompt(std::nullopt);
    }

    void showPrompt(std::optional<UpdatePrompt> prompt) {
        prompt_ = std::move(prompt);
        promptObservers_.notify();
    }

    // Reports the flag, as the framework does, whether or not it changed.
    void reportCanCheck(bool value) {
        canCheck_ = value;
        canCheckObservers_.notify();
    }
    const Callbacks& callbacks() const { return callbacks_; }

    int checks = 0;
    std::vector<UpdateChoice> answers;
    int settingWrites = 0;

private:
    bool checks_;
    bool downloads_;
    // Checking stays unavailable until the test calls reportCanCheck(true).
    bool canCheck_ = false;
    Callbacks callbacks_;
    platform::ObserverList<> canCheckObservers_;
    std::optional<UpdatePrompt> prompt_;
    platform::ObserverList<> promptObservers_;
};

} // namespace corve::testing
