#pragma once
// A running model on the simulation in Berlin (en_US) on Monday 14 December 2026, with the rules,
// usage and history a today test needs, and a few ways to make blocks.

#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Json.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace corve::testing {

class TodayFixture : public ::testing::Test {
protected:
    // The moment `hour:minute:second` on 14 December 2026 (a Monday) plus `days`, in Berlin.
    Date at(int hour, int minute, int days = 0, int second = 0) const {
        return *berlin.settingTime(hour, minute, second, *berlin.date(2026, 12, 14 + days));
    }

    // A running model at `now` holding the rules (and the day files, when given).
    MacModel& open(Date now, std::vector<Rule> rules, std::optional<Usage> usage = std::nullopt,
                   std::optional<History> history = std::nullopt) {
        world.world.setWallClock(now);
        world.world.files.createDirectories(world.folder);
        if (usage) std::ofstream(world.folder / "usage.json") << json::encodeText(*usage);
        if (history) std::ofstream(world.folder / "history.json") << json::encodeText(*history);
        world.world.defaults.setBool(MacModel::kOnboardedKey, true);
        MacModel::Services services = world.services();
        services.firstName = [this] { return firstName; };
        model = std::make_unique<MacModel>(world.world.platform(), services);
        model->markStarted();
        model->evaluate();
        model->commit(stateWith(std::move(rules)));
        model->refresh();
        return *model;
    }
    // Moves the model to another moment.
    void moveTo(Date now) {
        world.world.setWallClock(now);
        model->refresh();
    }
    // A library of this world, with a few named apps.
    AppLibrary& library() {
        if (!library_) {
            for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
                     {"com.slack.Slack", "Slack"}, {"com.example.video", "Video"}, {"com.example.game", "Game"}})
                world.world.catalogue.apps.push_back(
                    platform::CatalogueApp{id, name, std::nullopt, "/usr/share/applications/" + id + ".desktop"});
            library_ = std::make_unique<AppLibrary>(world.world.platform());
            library_->load();
            world.world.settle();
        }
        return *library_;
    }

    static Rule session(std::string name, TimeOfDay start, TimeOfDay end, std::set<std::int64_t> days = {},
                        Difficulty difficulty = Difficulty::harder) {
        BlockTargets targets;
        targets.apps.push_back({"com.example.video", AppRule::Level::block});
        return Rule::make(UUID::random(), std::move(name), RuleKind::session, difficulty, true, targets, false, false,
                          Schedule{days.empty() ? Schedule::everyDay() : days, start, end}, std::nullopt, 30, 3, 5,
                          std::nullopt, std::nullopt);
    }
    static Rule limit(std::string name, RuleKind kind, std::int64_t dailyMinutes = 30, std::int64_t opens = 3,
                      std::set<std::int64_t> days = {}) {
        BlockTargets targets;
        targets.apps.push_back({"com.example.game", AppRule::Level::limit});
        return Rule::make(UUID::random(), std::move(name), kind, Difficulty::harder, true, targets, false, false,
                          Schedule{days.empty() ? Schedule::everyDay() : days, {0, 0}, {0, 0}}, std::nullopt,
                          dailyMinutes, opens, 5, std::nullopt, std::nullopt);
    }
    // The runs of a text as one plain string (a localisation key is its own English text).
    static std::string plain(const std::vector<ui::Span>& runs) {
        std::string out;
        for (const auto& run : runs) {
            if (const auto* text = std::get_if<std::string>(&run.content))
                out += *text;
            else
                out += std::get<ui::LocalizedString>(run.content).key;
        }
        return out;
    }
    const Rule& stored(const std::string& name) const {
        for (const Rule& rule : model->state().rules)
            if (rule.name == name) return rule;
        throw std::runtime_error("no rule " + name);
    }

    const Calendar berlin{"Europe/Berlin", "en_US"};
    ModelWorld world;
    std::optional<std::string> firstName;
    std::unique_ptr<MacModel> model;

private:
    std::unique_ptr<AppLibrary> library_;
};

} // namespace corve::testing
