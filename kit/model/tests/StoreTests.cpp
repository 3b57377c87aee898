#include "kit/foundation/Json.hpp"
#include "kit/model/Store.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corve;
namespace fs = std::filesystem;

namespace {

AppState sampleState(std::int64_t breakMinutes, int rules = 2) {
    AppState s;
    s.settings.breakMinutes = breakMinutes;
    for (int i = 0; i < rules; ++i) {
        Rule r;
        r.id = UUID::random();
        r.name = "rule " + std::to_string(i);
        r.schedule = Schedule{{2, 3, 4, 5, 6}, TimeOfDay{9, 0}, TimeOfDay{17, 0}};
        s.rules.push_back(r);
        RuleState st;
        st.breaksTaken = i;
        s.states[r.id] = st;
    }
    s.emergencyPassUsedAt = Date{800000000};
    return s;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The state a file holds; its byte order of rule states depends on the map, so states are compared.
std::optional<AppState> stateIn(const fs::path& p) {
    try {
        return json::decodeText<AppState>(readFile(p));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
    ::chmod(p.c_str(), 0644);
}

// A valid document whose only rule lacks its required "name".
const std::string kDamaged =
    R"({"rules":[{"id":"6B1D4C9E-0A2F-4E55-9D3A-1C2B3A4D5E6F","kind":"session",)"
    R"("difficulty":"easy","isEnabled":true,"targets":{},"allowOnly":false,"blockAdult":false,)"
    R"("dailyMinutes":30,"opensPerDay":3,"minutesPerOpen":5}],"states":[],"settings":{}})";

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corve-store-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        store.emplace(folder / "state.json");
    }
    void TearDown() override {
        ::chmod(folder.c_str(), 0700);
        fs::remove_all(folder);
    }

    // The names in the folder, without the lock file.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "state.json.lock") out.insert(entry.path().filename().string());
        return out;
    }
    // Quarantined copies of one stem: stem.damaged-<seconds>[-n].json.
    std::set<std::string> quarantined(const std::string& stem) const {
        std::set<std::string> out;
        for (const auto& name : names()) {
            const std::string prefix = stem + ".damaged-";
            if (name.rfind(prefix, 0) != 0) continue;
            const std::string rest = name.substr(prefix.size());
            if (rest.size() > 5 && rest.find_first_not_of("0123456789-") == rest.size() - 5 && rest.ends_with(".json"))
                out.insert(name);
        }
        return out;
    }

    fs::path main() const { return store->url; }
    fs::path backup() const { return store->backupURL(); }

    fs::path folder;
    std::optional<Store> store;
};

// Runs fn in a child process that cannot write the folder; its result comes back as the exit code.
// Root ignores permission bits, so a root test drops to an unprivileged user in the child.
bool withoutWriteAccess(const fs::path& folder, const std::function<bool()>& fn) {
    const bool root = ::geteuid() == 0;
    ::chmod(folder.c_str(), root ? 0755 : 0555);
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::_exit(fn() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0700);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST_F(StoreTest, FirstStartIsEmptyAndCreatesNoFile) {
    const auto loaded = store->loadChecked();
    EXPECT_EQ(loaded.health, Store::Health::empty);
    EXPECT_EQ(loaded.state, AppState{});
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(StoreTest, SaveWritesTwoEqualCompactFilesThatLoadBack) {
    const AppState state = sampleState(7);
    store->save(state);
    const std::string bytes = readFile(main());
    EXPECT_EQ(bytes, json::encodeText(state));
    EXPECT_EQ(readFile(backup()), bytes);
    EXPECT_EQ(names(), (std::set<std::string>{"state.json", "state.good.json"})); // no temporary left
    EXPECT_EQ(store->loadChecked(), (Store::Loaded{state, Store::Health::ok}));
    EXPECT_EQ(store->load(), state);
}

TEST_F(StoreTest, DamagedMainIsMovedAsideAndRestoredFromBackup) {
    const AppState good = sampleState(9);
    store->save(good);
    writeFile(main(), kDamaged);
    const std::int64_t before = std::time(nullptr);

    EXPECT_EQ(store->loadChecked(), (Store::Loaded{good, Store::Health::restoredFromBackup}));

    const auto moved = quarantined("state");
    ASSERT_EQ(moved.size(), 1u);
    const std::string name = *moved.begin();
    const std::int64_t seconds = std::stoll(name.substr(std::string("state.damaged-").size()));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, std::time(nullptr));
    EXPECT_EQ(readFile(folder / name), kDamaged);
    EXPECT_TRUE(stateIn(main()) == good);
    EXPECT_EQ(readFile(backup()), readFile(main()));
    EXPECT_EQ(store->loadChecked().health, Store::Health::ok);
}

TEST_F(StoreTest, MissingMainIsWrittenBackFromBackup) {
    const AppState good = sampleState(4);
    writeFile(backup(), json::encodeText(good));
    EXPECT_EQ(store->loadChecked(), (Store::Loaded{good, Store::Health::ok}));
    EXPECT_TRUE(stateIn(main()) == good);
}

TEST_F(StoreTest, BothDamagedAreMovedAsideAndTheNextLoadIsEmpty) {
    writeFile(main(), "{not json");
    writeFile(backup(), kDamaged);
    EXPECT_EQ(store->loadChecked(), (Store::Loaded{AppState{}, Store::Health::failedOpen}));
    ASSERT_EQ(quarantined("state").size(), 1u);
    ASSERT_EQ(quarantined("state.good").size(), 1u);
    EXPECT_EQ(readFile(folder / *quarantined("state").begin()), "{not json");
    EXPECT_EQ(readFile(folder / *quarantined("state.good").begin()), kDamaged);
    EXPECT_FALSE(fs::exists(main())); // the empty state is not written
    EXPECT_EQ(store->loadChecked().health, Store::Health::empty);
}

TEST_F(StoreTest, QuarantineNameClashAddsACounterAndDestroysNothing) {
    const AppState good = sampleState(3);
    writeFile(backup(), json::encodeText(good));
    writeFile(main(), kDamaged);
    // Take the plain names and the first counter for every second the load may fall into.
    const std::int64_t now = std::time(nullptr);
    std::set<std::string> taken;
    for (std::int64_t t = now - 1; t <= now + 5; ++t) {
        for (const std::string suffix : {"", "-1"}) {
            const std::string name = "state.damaged-" + std::to_string(t) + suffix + ".json";
            writeFile(folder / name, "occupied " + name);
            taken.insert(name);
        }
    }

    EXPECT_EQ(store->loadChecked(), (Store::Loaded{good, Store::Health::restoredFromBackup}));
    for (const auto& name : taken) EXPECT_EQ(readFile(folder / name), "occupied " + name);
    auto moved = quarantined("state");
    for (const auto& name : taken) moved.erase(name);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved.begin()->ends_with("-2.json")) << *moved.begin();
    EXPECT_EQ(readFile(folder / *moved.begin()), kDamaged);
}

TEST_F(StoreTest, ReadOnlyFolderReportsAndLosesNothing) {
    const AppState good = sampleState(6);
    writeFile(backup(), json::encodeText(good));
    writeFile(main(), kDamaged);
    const Store s = *store;

    // The damaged file cannot be moved aside, so it must not be written over either.
    EXPECT_TRUE(withoutWriteAccess(folder, [&] {
        const auto loaded = s.loadChecked();
        s.save(sampleState(1));
        return loaded.health == Store::Health::restoredFromBackup && loaded.state == good;
    }));
    EXPECT_EQ(readFile(main()), kDamaged);
    EXPECT_EQ(readFile(backup()), json::encodeText(good));
    EXPECT_EQ(names(), (std::set<std::string>{"state.json", "state.good.json"}));

    // A good main file still loads.
    writeFile(main(), json::encodeText(good));
    EXPECT_TRUE(withoutWriteAccess(folder, [&] { return s.loadChecked() == Store::Loaded{good, Store::Health::ok}; }));
}

TEST_F(StoreTest, StateWithoutJsonFormWritesNothing) {
    const AppState good = sampleState(2);
    store->save(good);
    AppState bad = good;
    bad.emergencyPassUsedAt = Date{std::numeric_limits<double>::quiet_NaN()};
    store->save(bad);
    EXPECT_EQ(readFile(main()), json::encodeText(good));
    EXPECT_EQ(readFile(backup()), json::encodeText(good));
}

TEST_F(StoreTest, UpdateSavesTheChangeAndAThrowingBodyChangesNoFile) {
    store->save(sampleState(5));
    const auto [saved, value] = store->update([](AppState& s) {
        s.settings.breakMinutes = 11;
        return 42;
    });
    EXPECT_EQ(value, 42);
    EXPECT_EQ(saved.settings.breakMinutes, 11);
    EXPECT_EQ(store->load(), saved);
    const auto [savedToo, nothing] = store->update([](AppState& s) { s.settings.breakMinutes = 12; });
    EXPECT_EQ(store->load().settings.breakMinutes, 12);
    (void)savedToo;
    (void)nothing;

    const std::string before = readFile(main());
    EXPECT_THROW(store->update([](AppState& s) -> int {
        s.settings.breakMinutes = 99;
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    EXPECT_EQ(readFile(main()), before);
    EXPECT_EQ(readFile(backup()), before);
}

TEST_F(StoreTest, ConcurrentUpdatesFromSeveralProcessesAreNeverLost) {
    store->save(sampleState(0));
    constexpr int kProcesses = 4, kEach = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0; i < kEach; ++i) store->update([](AppState& s) { ++s.settings.breakMinutes; });
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(store->load().settings.breakMinutes, kProcesses * kEach);
}

namespace {
fs::path gCrashTarget;
Store::WritePoint gCrashPoint;
void crashAt(const fs::path& target, Store::WritePoint point) {
    if (target == gCrashTarget && point == gCrashPoint) ::raise(SIGKILL);
}
} // namespace

// A process killed anywhere in a save leaves each file whole: the old bytes or the new ones.
TEST_F(StoreTest, CrashAtAnyWritePointLeavesOldOrNewStateNeverATornFile) {
    const AppState old = sampleState(1, 3);
    const std::string oldBytes = json::encodeText(old);
    const AppState next = sampleState(2, 40);
    const std::string newBytes = json::encodeText(next);
    struct Case {
        bool inBackup;
        Store::WritePoint point;
        bool mainIsNew, backupIsNew;
    };
    const Case cases[] = {
        {false, Store::WritePoint::tempWritten, false, false}, {false, Store::WritePoint::tempSynced, false, false},
        {false, Store::WritePoint::renamed, true, false},      {true, Store::WritePoint::tempWritten, true, false},
        {true, Store::WritePoint::tempSynced, true, false},    {true, Store::WritePoint::renamed, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inBackup ? "backup" : "main") + " point " + std::to_string(int(c.point)));
        writeFile(main(), oldBytes);
        writeFile(backup(), oldBytes);
        gCrashTarget = c.inBackup ? backup() : main();
        gCrashPoint = c.point;
        const pid_t child = ::fork();
        if (child == 0) {
            Store::setWritePointObserver(&crashAt);
            store->save(next);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        EXPECT_TRUE(readFile(main()) == (c.mainIsNew ? newBytes : oldBytes));
        EXPECT_TRUE(readFile(backup()) == (c.backupIsNew ? newBytes : oldBytes));
        const auto loaded = store->loadChecked();
        EXPECT_EQ(loaded.health, Store::Health::ok);
        EXPECT_TRUE(loaded.state == (c.mainIsNew ? next : old));
        // Only a leftover temporary may remain, never a damaged copy.
        EXPECT_TRUE(quarantined("state").empty());
        for (const auto& name : names())
            if (name != "state.json" && name != "state.good.json") fs::remove(folder / name);
    }
}

TEST_F(StoreTest, BackupNameFollowsTheMainFileName) {
    EXPECT_EQ(Store(folder / "other.json").backupURL(), folder / "other.good.json");
    EXPECT_EQ(Store(folder / "plain").backupURL(), folder / "plain.good.json");
    EXPECT_EQ(store->backupURL(), folder / "state.good.json");

    const Store other(folder / "other.json");
    writeFile(folder / "other.json", "[]");
    writeFile(folder / "other.good.json", json::encodeText(sampleState(8)));
    EXPECT_EQ(other.loadChecked().health, Store::Health::restoredFromBackup);
    EXPECT_EQ(quarantined("other").size(), 1u);
}

TEST_F(StoreTest, SharedStoreLivesInTheDataFolderAndRecreatesIt) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedData = oldData ? oldData : "", savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    EXPECT_EQ(Store::shared().url, folder / "data" / "Corve" / "state.json");
    EXPECT_TRUE(fs::is_directory(folder / "data" / "Corve"));
    fs::remove_all(folder / "data");
    Store::shared();
    EXPECT_TRUE(fs::is_directory(folder / "data" / "Corve"));

    // A relative value is not a data folder: the default under the home folder is used.
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ::setenv("HOME", (folder / "home").c_str(), 1);
    EXPECT_EQ(Store::shared().url, folder / "home" / ".local" / "share" / "Corve" / "state.json");
    EXPECT_TRUE(fs::is_directory(folder / "home" / ".local" / "share" / "Corve"));

    if (oldData)
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}
