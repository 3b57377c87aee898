#include "kit/foundation/Json.hpp"
#include "kit/model/Store.hpp"
#include "kit/testing/DamagedFiles.hpp"
#include "kit/testing/FullDisk.hpp"
#include "kit/testing/KillHarness.hpp"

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

#include <fcntl.h>
#include <sys/file.h>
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

// Whatever stands in place of a state file (a FIFO, a folder, a loop of links, a link to /dev/zero,
// an endless file, noise, half a file) is read at once and at most to the bound, moved aside with what
// it holds, and the other copy carries the state; a save afterwards writes both files again.
TEST_F(StoreTest, AnythingButASmallRegularFileIsDamageMovedAsideWithoutWaiting) {
    using kittest::Damage;
    const AppState good = sampleState(7);
    const std::string bytes = json::encodeText(good);
    for (const Damage damage : kittest::allDamages()) {
        for (const bool mainDamaged : {true, false}) {
            SCOPED_TRACE(std::string(kittest::name(damage)) + (mainDamaged ? " as state.json" : " as state.good.json"));
            TearDown();
            SetUp();
            const std::int64_t peak = kittest::peakResidentBytes();
            if (mainDamaged) {
                writeFile(backup(), bytes);
                kittest::makeDamaged(main(), damage, bytes);
            } else {
                kittest::makeDamaged(backup(), damage, bytes);
            }

            const auto loaded = store->loadChecked();
            EXPECT_LT(kittest::peakResidentBytes() - peak, kittest::kReadMemoryBound);
            if (mainDamaged) {
                EXPECT_EQ(loaded.health, Store::Health::restoredFromBackup);
                EXPECT_EQ(loaded.state, good);
                EXPECT_EQ(quarantined("state").size(), 1u);
            } else {
                EXPECT_EQ(loaded.health, Store::Health::failedOpen);
                EXPECT_EQ(quarantined("state.good").size(), 1u);
            }
            EXPECT_TRUE(store->save(good));
            EXPECT_EQ(stateIn(main()), good);
            EXPECT_EQ(stateIn(backup()), good);
        }
    }
}

// The lock file is opened like every other file of ours: a FIFO, a folder or a link in its place is
// set aside at once, and loads and saves go on with a fresh, regular lock file.
TEST_F(StoreTest, DamagedLockFileIsSetAsideWithoutWaiting) {
    using kittest::Damage;
    const AppState good = sampleState(5);
    for (const Damage damage : {Damage::fifo, Damage::folder, Damage::linkLoop, Damage::devZeroLink}) {
        SCOPED_TRACE(kittest::name(damage));
        TearDown();
        SetUp();
        ASSERT_TRUE(store->save(good));
        kittest::makeDamaged(store->lockURL(), damage, "");

        EXPECT_EQ(store->loadChecked().state, good);
        EXPECT_TRUE(store->save(good));
        struct stat info {};
        ASSERT_EQ(::lstat(store->lockURL().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(kittest::keptAside(folder, "state.json.lock").size(), 1u);
        EXPECT_EQ(stateIn(main()), good);
    }
}

// Whoever holds the lock for longer than any load or save does keeps it on a file set aside; the
// save goes through.
TEST_F(StoreTest, LockHeldByAnotherForTooLongIsSetAside) {
    const AppState good = sampleState(6);
    ASSERT_TRUE(store->save(sampleState(1)));
    const int holder = ::open(store->lockURL().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    EXPECT_TRUE(store->save(good));
    EXPECT_EQ(stateIn(main()), good);
    EXPECT_EQ(kittest::keptAside(folder, "state.json.lock").size(), 1u);
    ::close(holder);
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
    EXPECT_EQ(store->save(bad), (Store::SaveResult{false, "the state has no JSON form"}));
    EXPECT_EQ(readFile(main()), json::encodeText(good));
    EXPECT_EQ(readFile(backup()), json::encodeText(good));
}

TEST_F(StoreTest, UpdateSavesTheChangeAndAThrowingBodyChangesNoFile) {
    store->save(sampleState(5));
    const auto updated = store->update([](AppState& s) {
        s.settings.breakMinutes = 11;
        return 42;
    });
    EXPECT_EQ(updated.value, 42);
    EXPECT_TRUE(updated.saved);
    EXPECT_EQ(updated.state.settings.breakMinutes, 11);
    EXPECT_EQ(store->load(), updated.state);
    EXPECT_TRUE(store->update([](AppState& s) { s.settings.breakMinutes = 12; }).saved);
    EXPECT_EQ(store->load().settings.breakMinutes, 12);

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

namespace {
int gKillAtPoint = 0;
int gPointsSeen = 0;
void killAtCountedPoint(const fs::path&, Store::WritePoint) {
    if (++gPointsSeen == gKillAtPoint) ::raise(SIGKILL);
}
} // namespace

// Writers killed at random instants and at every write point of a save: each file holds a whole
// state, never older than the last save that returned, and no temporary file outlives the next save.
TEST_F(StoreTest, KilledWritersLeaveWholeFilesAndTheNextWriterSweepsTheirTemporaries) {
    fs::remove_all(folder);
    folder = kittest::killFolder();
    ASSERT_FALSE(folder.empty());
    store.emplace(folder / "state.json");
    const AppState base = sampleState(0, 30);
    auto generationIn = [&](const fs::path& file) -> std::optional<std::uint64_t> {
        const auto state = stateIn(file);
        if (!state) return std::nullopt;
        return static_cast<std::uint64_t>(state->settings.breakMinutes);
    };
    kittest::KillTarget target;
    target.name = "state.json";
    target.write = [&](std::uint64_t g) {
        AppState s = base;
        s.settings.breakMinutes = static_cast<std::int64_t>(g);
        store->save(s);
    };
    // The backup may lag the main file (a save killed after the main rename), but is always whole.
    target.read = [&]() -> std::optional<std::uint64_t> {
        const auto main = generationIn(this->main());
        const auto backup = generationIn(this->backup());
        if (!main || !backup || *backup > *main) return std::nullopt;
        return main;
    };
    target.writePoints = 6; // three per file
    target.armKill = [](int k) {
        gKillAtPoint = k;
        gPointsSeen = 0;
        Store::setWritePointObserver(&killAtCountedPoint);
    };
    std::uint64_t generation = 1;
    target.write(generation);
    kittest::tortureWrites(target, generation);

    store->save(sampleState(1));
    EXPECT_EQ(names(), (std::set<std::string>{"state.json", "state.good.json"}));
}

// Only regular files named like the store's own temporaries of its own two files go; links are
// neither followed nor removed, and the platform writer's temporaries are its own business.
TEST_F(StoreTest, SweepRemovesOnlyOwnTemporaryFiles) {
    const fs::path outside = folder / "outside";
    fs::create_directory(outside);
    writeFile(outside / "precious", "keep");
    const std::set<std::string> stale = {".state.json.Ab12Cd", ".state.good.json.zzzzzz"};
    const std::set<std::string> kept = {".state.json.tmp-Ab12Cd",       ".other.json.ABCDEF", ".state.json.Ab12C",
                                        ".state.json.Ab12Cd7",          "state.json.Ab12Cd",  ".state.json.Ab_2Cd",
                                        "state.damaged-1700000000.json"};
    for (const auto& name : stale) writeFile(folder / name, "stale");
    for (const auto& name : kept) writeFile(folder / name, "mine");
    fs::create_symlink(outside / "precious", folder / ".state.json.LiNk01");
    fs::create_directory_symlink(outside, folder / ".state.good.json.DiR001");

    const AppState saved = sampleState(3);
    store->save(saved);

    std::set<std::string> expected = kept;
    expected.insert({"state.json", "state.good.json", "outside", ".state.json.LiNk01", ".state.good.json.DiR001"});
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(readFile(outside / "precious"), "keep");
    for (const auto& name : kept) EXPECT_EQ(readFile(folder / name), "mine") << name;

    // A reader takes no exclusive lock and removes nothing.
    writeFile(folder / ".state.json.Zz9Zz9", "live?");
    EXPECT_EQ(store->load(), saved);
    EXPECT_TRUE(fs::exists(folder / ".state.json.Zz9Zz9"));
}

// A full file system: the save says so, leaves the files as they were, and the next save after
// room is made succeeds.
TEST(StoreFullDisk, FailedSaveIsReportedAndTheNextOneSucceeds) {
    kittest::FullDisk disk;
    ASSERT_FALSE(disk.folder().empty());
    const Store store(disk.folder() / "state.json");
    const AppState old = sampleState(1, 2);
    ASSERT_TRUE(store.save(old));
    const AppState big = sampleState(2, 200);

    disk.fill();
    const Store::SaveResult failed = store.save(big);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.reason.starts_with("state.json: ")) << failed.reason;
    EXPECT_NE(failed.reason.find(disk.realFileSystem() ? "No space left" : "too large"), std::string::npos)
        << failed.reason;
    const auto updated = store.update([](AppState& s) { s.settings.breakMinutes = 77; });
    EXPECT_FALSE(updated.saved);
    EXPECT_EQ(updated.state.settings.breakMinutes, 77);
    disk.makeRoom();
    EXPECT_TRUE(store.load() == old);
    for (const auto& entry : fs::directory_iterator(disk.folder()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();

    EXPECT_TRUE(store.save(big));
    EXPECT_TRUE(store.load() == big);
    EXPECT_TRUE(readFile(store.backupURL()) == json::encodeText(big));
}
