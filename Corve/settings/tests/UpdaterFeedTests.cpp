/*
 * Drives the feed updater from signed release to replaced application folder: archives are built
 * in memory, signed with a key made for the test and served over loopback, then checked, staged,
 * swapped in and relaunched. In the fixture, `publish` decides what the server hands out, `setup`
 * what the updater takes as given, and `beside` and `installedProgram` read the outcome from disk.
 * The flow tests run the same steps through `Updater` and `FeedUpdater`, on a simulated run loop
 * that moves only when a test turns it. Separate tests cover parsing a feed and choosing the
 * framework.
 */
#include "Corve/settings/Updater.hpp"
#include "Corve/settings/UpdaterFeed.hpp"
#include "Corve/settings/UpdaterPackage.hpp"
#include "Corve/shell/BundleInfo.hpp"
#include "kit/foundation/Base64.hpp"

#include "platform/linux/CurlHttpClient.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/sim/SimWorld.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace corve::testing {
namespace {

namespace fs = std::filesystem;

// One member of a test archive. The trailing fields have defaults, so a case may write just path,
// kind and content and get mode 0644, which for a program means not executable.
struct Entry {
    enum class Kind { file, folder, symlink, hardlink, device };
    std::string path;
    Kind kind = Kind::file;
    // Folders and devices ignore this; `makeArchive` reads it for files and the two link kinds.
    std::string content; // file: bytes; links: target
    int mode = 0644;
};

// A gzip tar in memory, written by libarchive as a release tool would.
std::string makeArchive(const std::vector<Entry>& entries) {
    // The compressed result has to fit in this 1 MiB, since libarchive's memory writer cannot grow
    // the buffer. Test archives hold a few short texts and come nowhere near it.
    std::vector<char> buffer(1 << 20);
    // libarchive keeps the count of bytes written here through the pointer given at open, so it
    // must outlive the writer.
    std::size_t used = 0;
    archive* a = archive_write_new();
    // Restricted pax writes plain ustar headers and adds extended ones only for entries that need
    // them.
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        switch (e.kind) {
        case Entry::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The tar header carries the size and goes out before the data, so the size has to be
            // set here; libarchive drops data beyond it.
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
            break;
        case Entry::Kind::folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case Entry::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.content.c_str());
            break;
        case Entry::Kind::hardlink:
            // A hard link in a tar is a regular entry with a link target. No size is set and no
            // data follows.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.content.c_str());
            break;
        case Entry::Kind::device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            // Major 1, minor 3 is the null device on Linux. Only the header is written, so no
            // device is created and no privilege is needed.
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        }
        archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
        archive_write_header(a, entry);
        if (e.kind == Entry::Kind::file) archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing writes the end-of-archive blocks and the gzip trailer. `used` is final only after
    // this, which is why the string is cut from the buffer last.
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

// A program that leaves a mark beside the application folder when it runs.
std::string markingProgram(const std::string& mark) {
    // Three steps up from the script's own folder lead out of the application: from
    // root/Corve.app/Contents/MacOS through Contents and Corve.app to root. With mark "new" the
    // script writes root/ran-new, which `beside` also lists, so a test must delete the mark before
    // expecting nothing there.
    return "#!/bin/sh\necho " + mark + " > \"$(dirname \"$0\")/../../../ran-" + mark + "\"\n";
}

// An application folder whose own Info.json names `version` and `build`.
std::vector<Entry> appEntries(const std::string& mark, const std::string& version = "1.5.0",
                              const std::string& build = "77") {
    // This version is the archive's own claim and is independent of `Release::version`, the feed's
    // claim. Tests of forged releases make the two differ.
    const std::string info = nlohmann::json{{"CFBundleShortVersionString", version}, {"CFBundleVersion", build}}.dump();
    // The order matters to callers: the refusal table takes element 2, the Info.json, to build
    // archives without a proper program.
    return {{"Corve.app/", Entry::Kind::folder, "", 0755},
            {"Corve.app/Contents/MacOS/Corve", Entry::Kind::file, markingProgram(mark), 0755},
            {"Corve.app/Contents/Info.json", Entry::Kind::file, info, 0644}};
}

// Lower-case hex, high half first: the byte 0xaf becomes "af". A 32-byte digest gives 64
// characters.
std::string hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// How a published release differs from a good one.
struct Release {
    // The defaults agree with those of `appEntries`, so an untouched `Release` describes an
    // untouched archive truthfully.
    std::string version = "1.5.0";
    std::string build = "77";
    // Relative to the feed at /updates/feed.json, so it resolves to /files/update.tar.gz on the
    // same server.
    std::string archivePath = "../files/update.tar.gz";
    std::optional<std::uint64_t> size; // none: the archive's
    // Spoils the digest before the entry is signed, so the entry's signature still holds and only
    // the comparison with the archive can fail.
    bool wrongHash = false;
    // Concerns the signature over the archive's bytes. The signature over the feed entry has its
    // own switch below, so either can be wrong while the other is right.
    bool otherKey = false;
    enum class EntrySignature { good, missing, otherKey } entrySignature = EntrySignature::good;

    // Lets a table row state just what differs from a good release, inside an initialiser.
    static Release with(const std::function<void(Release&)>& change) {
        Release release;
        change(release);
        return release;
    }
};

// An application folder beside which updates are staged, a signing key made here, and a
// loopback server for the feed and the archive.
class FeedUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // sodium_init gives 0 the first time, 1 when already initialised and -1 on failure. Later
        // tests in the same process therefore get 1, and both values are accepted.
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(publicKey.data(), secretKey.data());
        // A second valid pair whose public half never reaches `setup`. Signatures made with it are
        // well formed but must not verify.
        crypto_sign_keypair(otherPublic.data(), otherSecret.data());
        // Process id and test name keep parallel runs apart. The application gets a parent folder
        // of its own because updates are staged beside it, and tests assert on everything found
        // there.
        root = fs::temp_directory_path() / ("corve-updates-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        app = root / "Corve.app";
        fs::create_directories(app / "Contents/MacOS");
        // The installed program starts out marked "old"; comparing its text later tells whether a
        // swap took place.
        std::ofstream(app / "Contents/MacOS/Corve") << markingProgram("old");
        fs::permissions(app / "Contents/MacOS/Corve", fs::perms(0755));

        server.Get("/updates/feed.json", [this](const httplib::Request&, httplib::Response& response) {
            // Lets a flow test turn the ordinary feed address into a trickling one and back while
            // the updater keeps the same URL.
            if (trickleFeed) return trickle(response);
            // Handlers run on the server's threads while the test thread may be publishing, so
            // `feed` and `archive` are read under the lock.
            std::lock_guard lock(mutex);
            response.set_content(feed, "application/json");
        });
        // A feed that never ends, and one that trickles.
        server.Get("/updates/endless.json", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink& sink) {
                // Sixteen of these 64 KiB pieces make exactly 1048576 bytes, the feed limit the
                // refusal test expects; the seventeenth goes past it.
                const std::string piece(64 * 1024, ' ');
                // Returning false once `stopping` is set ends the answer. Without that an
                // unfinished transfer could keep a server thread busy and hold up the join in
                // `TearDown`.
                return !stopping && sink.write(piece.data(), piece.size());
            });
        });
        server.Get("/updates/trickle.json",
                   [this](const httplib::Request&, httplib::Response& response) { trickle(response); });
        server.Get("/files/endless.tar.gz", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [this](std::size_t, httplib::DataSink& sink) {
                                                      const std::string piece(64 * 1024, 'x');
                                                      return !stopping && sink.write(piece.data(), piece.size());
                                                  });
        });
        server.Get("/files/trickle.tar.gz",
                   [this](const httplib::Request&, httplib::Response& response) { trickle(response); });
        server.Get("/files/update.tar.gz", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.set_content(archive, "application/octet-stream");
        });
        // Announces the whole archive, sends half, then drops the connection.
        server.Get("/files/truncated.tar.gz", [this](const httplib::Request&, httplib::Response& response) {
            // The provider below runs after this handler has returned and the lock is gone, so it
            // works on its own copy of the bytes.
            std::string bytes;
            {
                std::lock_guard lock(mutex);
                bytes = archive;
            }
            response.set_content_provider(bytes.size(), "application/octet-stream",
                                          [bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // For an archive of 1001 bytes the first call writes
                                              // 500 and the next arrives with offset 500, where
                                              // false breaks off the answer. The client was
                                              // promised 1001 and can tell that the body is short.
                                              if (offset >= bytes.size() / 2) return false;
                                              sink.write(bytes.data() + offset, bytes.size() / 2 - offset);
                                              return true;
                                          });
        });
        // The system picks a free port. Binding comes before the server thread starts so that
        // `port` is known when `url` builds the feed address.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // The accept loop blocks, so it gets its own thread. The wait below keeps a test from
        // sending requests, or stopping the server, before the loop runs.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The running version is 1.4.0, so the default release 1.5.0 counts as newer. The last
        // braces leave the limits at their defaults until the lines below shorten some.
        setup = UpdaterSetup{app, url("/updates/feed.json"), publicKey, "1.4.0", {}};
        // Deadlines of seconds, so that a trickling answer ends within the test.
        setup.limits.noProgress = 10;
        // Both deadlines lie below the 10 s allowed without progress, so a slow answer is ended by
        // the deadline. Cases expect the text "not finished within 2 s" and depend on this value.
        setup.limits.feedDeadline = 2;
        setup.limits.archiveDeadlineFloor = 2;
    }

    // One byte every 50 ms: always progress, never an end.
    void trickle(httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
            // At 50 ms a byte, two seconds bring about 40 bytes. That is far below the size
            // limits, so neither size nor lack of progress can end the transfer before the
            // deadline does.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return !stopping && sink.write(" ", 1);
        });
    }

    void TearDown() override {
        // Must come before the server is stopped and joined: the endless and trickling providers
        // watch this flag to finish.
        stopping = true;
        server.stop();
        thread.join();
        std::error_code ignored;
        // The overload with an error code does not throw for a file it cannot delete, so cleaning
        // up cannot fail the test.
        fs::remove_all(root, ignored);
    }

    // Plain http to the loopback address. The updater accepts this for the feed here, while http
    // to another host is refused.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Serves `bytes` as the archive and a feed that describes it as `release` says.
    void publish(const std::string& bytes, const Release& release = Release()) {
        std::array<std::uint8_t, 32> digest{};
        crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        // One flipped bit is enough. The altered digest goes both into the feed and into the
        // signed entry text, so the entry itself stays consistent.
        if (release.wrongHash) digest[0] ^= 1;
        std::array<std::uint8_t, 64> signature{};
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                             bytes.size(), release.otherKey ? otherSecret.data() : secretKey.data());
        // An overridden size is also the one signed below. A false size therefore arrives with a
        // good entry signature and has to be caught by the size checks.
        const auto size = release.size.value_or(bytes.size());
        nlohmann::json object{
            {"version", release.version},     {"build", release.build},
            {"archive", release.archivePath}, {"size", size},
            {"sha256", hex(digest)},          {"signature", base64Encode(std::span<const std::uint8_t>(signature))}};
        if (release.entrySignature != Release::EntrySignature::missing) {
            // The signed text ties version, build, archive path, size and digest together, with
            // the path as written in the feed and not yet resolved. The archive's signature covers
            // its bytes alone, so it says nothing about what the feed claims around them.
            const auto text = updateEntrySigningText(release.version, release.build, release.archivePath, size, digest);
            std::array<std::uint8_t, 64> entrySignature{};
            crypto_sign_detached(
                entrySignature.data(), nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                release.entrySignature == Release::EntrySignature::otherKey ? otherSecret.data() : secretKey.data());
            object["entrySignature"] = base64Encode(std::span<const std::uint8_t>(entrySignature));
        }
        // Taken only once everything is computed, then held for both assignments, so the server
        // cannot pick up a half-written string.
        std::lock_guard lock(mutex);
        archive = bytes;
        feed = object.dump();
    }

    // Runs the two steps a real update takes, over the real HTTP client. "Nothing newer" is folded
    // into a failure with the reason "up to date", so callers have just two outcomes to tell
    // apart.
    std::variant<StagedUpdate, UpdateFailure> checkAndStage() {
        auto outcome = checkUpdateFeed(setup, platform::linux_backend::CurlHttpClient::perform);
        if (auto* failure = std::get_if<UpdateFailure>(&outcome)) return *failure;
        if (std::holds_alternative<UpdateUpToDate>(outcome)) return UpdateFailure{"up to date"};
        return stageUpdate(setup, std::get<UpdateFeedEntry>(outcome), platform::linux_backend::CurlHttpClient::perform);
    }

    // Entries beside the application folder other than itself.
    std::vector<std::string> beside() const {
        // Lists staging folders, replaced applications and ran- marks alike. An empty result means
        // nothing at all was left behind. The comparison is with `app`, so a test that renames the
        // folder must update that member too.
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(root))
            if (item.path() != app) names.push_back(item.path().filename().string());
        return names;
    }

    // Gives the program's text for comparison with `markingProgram`. A missing file reads as an
    // empty string and so matches neither "old" nor "new".
    std::string installedProgram() const {
        std::ifstream in(app / "Contents/MacOS/Corve");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The relaunched program runs in its own time, so its mark may appear late. This polls for up
    // to 500 times 10 ms, about 5 s, and looks once more after the last sleep.
    static bool waitFor(const fs::path& path) {
        for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(path);
    }

    UpdateKey publicKey{}, otherPublic{};
    // 64 bytes is libsodium's size for an Ed25519 secret key; the public half has 32.
    std::array<std::uint8_t, 64> secretKey{}, otherSecret{};
    fs::path root, app;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Guards `feed` and `archive`, which `publish` writes on the test thread and the handlers read
    // on server threads.
    std::mutex mutex;
    std::atomic<bool> stopping{false};
    std::atomic<bool> trickleFeed{false};
    std::string feed, archive;
    // What the updater is told about itself. Tests edit it before a check or before making an
    // updater, to change the feed address, the running version or the application folder.
    UpdaterSetup setup;
};

// Walks the whole good path in order: check, stage, swap, relaunch, clean up. The old program is
// compared just before the swap, so staging is shown to leave the installed folder alone.
TEST_F(FeedUpdaterTest, GoodUpdateIsVerifiedStagedSwappedInAndTheOldFolderRemoved) {
    publish(makeArchive(appEntries("new")));
    auto staged = checkAndStage();
    // The streamed message is evaluated only when the assertion fails, and then the variant holds
    // the failure, so the `std::get` in it cannot throw. The same form is used throughout.
    ASSERT_TRUE(std::holds_alternative<StagedUpdate>(staged)) << std::get<UpdateFailure>(staged).reason;
    const auto& update = std::get<StagedUpdate>(staged);
    EXPECT_EQ(update.entry.version, "1.5.0");
    EXPECT_EQ(update.entry.build, "77");
    EXPECT_EQ(update.entry.archiveURL, url("/files/update.tar.gz"));
    EXPECT_EQ(installedProgram(), markingProgram("old")) << "nothing changes before the swap";
    struct stat work {};
    ASSERT_EQ(::stat(update.workFolder.c_str(), &work), 0);
    EXPECT_EQ(work.st_mode & 0777, 0700u) << "the work folder is private";
    EXPECT_FALSE(fs::exists(update.workFolder / "archive")) << "the download goes once unpacked";

    // `std::nullopt` stands for success here and in `relaunchUpdatedApp`; a value would be an
    // error.
    ASSERT_EQ(swapInStagedUpdate(setup, update), std::nullopt);
    EXPECT_EQ(installedProgram(), markingProgram("new"));
    // The executable bits have to survive the trip through the archive, or the relaunch below
    // could not start the script.
    EXPECT_EQ(fs::status(app / "Contents/MacOS/Corve").permissions() & fs::perms::all, fs::perms(0755));
    ASSERT_EQ(relaunchUpdatedApp(app), std::nullopt);
    EXPECT_TRUE(waitFor(root / "ran-new")) << "the new program runs";
    // Takes the mark away so that what remains beside the application is the replaced folder: one
    // leftover to remove, and then nothing.
    fs::remove(root / "ran-new");
    // The new program's start removes the old folder.
    EXPECT_EQ(removeUpdateLeftovers(app), 1);
    EXPECT_TRUE(beside().empty());
}

// Each row must fail with its reason, keep the old program and leave nothing staged. The reason is
// matched as a substring, so rewording a message is fine as long as the key word stays.
TEST_F(FeedUpdaterTest, RefusedDownloadsLeaveTheAppAsItWasAndNothingBeside) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        Release release;
        const char* reason;
    };
    // The extra entry follows a complete, good application. A refusal may thus come after files
    // were already unpacked, which makes the check for an empty surrounding meaningful.
    auto withExtra = [](Entry extra) {
        auto entries = appEntries("new");
        entries.push_back(std::move(extra));
        return entries;
    };
    // The first rows spoil the release around a good archive; the entry rows are hashed and signed
    // correctly, so only the inspection of the contents can refuse them. "Corve.app/../evil"
    // begins inside the application but resolves to a sibling, and so tests more than the first
    // path component. The last row names a foreign http host and must be refused on its address.
    const Case cases[] = {
        {"wrong hash", appEntries("new"), Release::with([](Release& r) { r.wrongHash = true; }), "SHA-256"},
        {"announced larger", appEntries("new"), Release::with([](Release& r) { r.size = 1 << 20; }), "size"},
        {"other key", appEntries("new"), Release::with([](Release& r) { r.otherKey = true; }), "signature"},
        {"truncated", appEntries("new"), Release::with([](Release& r) { r.archivePath = "/files/truncated.tar.gz"; }),
         "download failed"},
        {"dot-dot entry", withExtra({"Corve.app/../evil", Entry::Kind::file, "x"}), Release(), "unsafe path"},
        {"leading dot-dot", withExtra({"../evil", Entry::Kind::file, "x"}), Release(), "unsafe path"},
        {"absolute entry", withExtra({"/tmp/evil", Entry::Kind::file, "x"}), Release(), "unsafe path"},
        {"symlink entry", withExtra({"Corve.app/Contents/link", Entry::Kind::symlink, "/etc/passwd"}), Release(),
         "link"},
        {"hard link entry",
         withExtra({"Corve.app/Contents/hard", Entry::Kind::hardlink, "Corve.app/Contents/MacOS/Corve"}), Release(),
         "link"},
        {"device entry", withExtra({"Corve.app/Contents/null", Entry::Kind::device, ""}), Release(), "special"},
        {"outside the app", withExtra({"other/file", Entry::Kind::file, "x"}), Release(), "outside"},
        {"no Corve inside", {appEntries("new")[2]}, Release(), "no executable"},
        {"Corve not executable",
         {{"Corve.app/Contents/MacOS/Corve", Entry::Kind::file, "x", 0644}, appEntries("new")[2]},
         {},
         "no executable"},
        {"not an archive", {}, Release(), "archive"},
        {"http archive elsewhere", appEntries("new"),
         Release::with([](Release& r) { r.archivePath = "http://example.com/update.tar.gz"; }), "refused"},
    };
    for (const auto& c : cases) {
        // The row without entries gets 4096 plain bytes in place of a tar. `publish` hashes and
        // signs them properly, so they pass those checks and fail where the archive is opened.
        publish(std::string(c.name) == std::string("not an archive") ? std::string(4096, 'x') : makeArchive(c.entries),
                c.release);
        auto staged = checkAndStage();
        ASSERT_TRUE(std::holds_alternative<UpdateFailure>(staged)) << c.name;
        EXPECT_NE(std::get<UpdateFailure>(staged).reason.find(c.reason), std::string::npos)
            << c.name << ": " << std::get<UpdateFailure>(staged).reason;
        EXPECT_EQ(installedProgram(), markingProgram("old")) << c.name;
        EXPECT_TRUE(beside().empty()) << c.name << ": " << (beside().empty() ? "" : beside().front());
    }
}

// Compares whole messages, unlike the previous table, because the numbers and versions in them are
// part of what is tested. Every row also has a time limit, so an endless answer that is not cut
// off shows up as a failure.
TEST_F(FeedUpdaterTest, ForgedVersionsOversizedAndEndlessAnswersAreRefusedAndTheGoodUpdateStillInstalls) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        Release release;
        std::string feedPath = "/updates/feed.json";
        // Needed for a replayed version: the check alone reports nothing newer and would never
        // reach the stager's own refusal.
        bool stageAnyway = false; // the entry handed to the stager even when the check finds nothing newer
        std::string reason;       // empty: installs
    };
    // Used for its length. The row announcing one byte less publishes an archive built from the
    // same entries, which has the same length.
    const std::string good = makeArchive(appEntries("new"));
    // Hash and archive signature are right in all rows, so the version rows rest on comparing the
    // archive's Info.json with the feed: 1.0.0 against 9.9.9, or build 76 against 77. The size
    // limit is tested one past its edge, 512 times 1048576 being 536870912. The good update must
    // stay last, since it replaces the program that every earlier row expects to be "old".
    const Case cases[] = {
        {"signed old archive announced as new", appEntries("new", "1.0.0"),
         Release::with([](Release& r) { r.version = "9.9.9"; }), "/updates/feed.json", false,
         "refused: the archive holds 1.0.0, the feed announced 9.9.9"},
        {"running version announced as new", appEntries("new", "1.4.0"), Release(), "/updates/feed.json", false,
         "refused: the archive holds 1.4.0, the feed announced 1.5.0"},
        {"same version replayed", appEntries("new", "1.4.0"), Release::with([](Release& r) { r.version = "1.4.0"; }),
         "/updates/feed.json", true, "refused: 1.4.0 is not newer than 1.4.0"},
        {"another build of the version", appEntries("new", "1.5.0", "76"), Release(), "/updates/feed.json", false,
         "refused: the archive holds 1.5.0 (76), the feed announced 1.5.0 (77)"},
        {"archive without Info.json",
         {{"Corve.app/Contents/MacOS/Corve", Entry::Kind::file, markingProgram("new"), 0755}},
         Release(),
         "/updates/feed.json",
         false,
         "refused: the archive holds no Corve.app/Contents/Info.json"},
        {"entry not signed", appEntries("new"),
         Release::with([](Release& r) { r.entrySignature = Release::EntrySignature::missing; }), "/updates/feed.json",
         false, "the feed's entry is not signed"},
        {"entry signed by another key", appEntries("new"),
         Release::with([](Release& r) { r.entrySignature = Release::EntrySignature::otherKey; }), "/updates/feed.json",
         false, "refused: the feed's entry is not signed with the update key"},
        {"archive larger than announced", appEntries("new"),
         Release::with([&](Release& r) { r.size = good.size() - 1; }), "/updates/feed.json", false,
         "download failed: the archive is larger than " + std::to_string(good.size() - 1) + " bytes"},
        {"endless archive", appEntries("new"), Release::with([](Release& r) {
             r.archivePath = "/files/endless.tar.gz";
             // Announces 1048576 bytes, so the endless body goes over with its seventeenth 64 KiB
             // piece and the download is cut there.
             r.size = 1 << 20;
         }),
         "/updates/feed.json", false, "download failed: the archive is larger than 1048576 bytes"},
        {"archive announced past 512 MiB", appEntries("new"),
         Release::with([](Release& r) { r.size = (512u << 20) + 1; }), "/updates/feed.json", false,
         "refused: the feed announces an archive of 536870913 bytes, more than 536870912"},
        {"endless feed", appEntries("new"), Release(), "/updates/endless.json", false,
         "download failed: the feed is larger than 1048576 bytes"},
        {"trickling feed", appEntries("new"), Release(), "/updates/trickle.json", false,
         "download failed: not finished within 2 s"},
        {"trickling archive", appEntries("new"),
         Release::with([](Release& r) { r.archivePath = "/files/trickle.tar.gz"; }), "/updates/feed.json", false,
         "download failed: not finished within 2 s"},
        {"good update", appEntries("new"), Release(), "/updates/feed.json", false, ""},
    };
    for (const auto& c : cases) {
        publish(makeArchive(c.entries), c.release);
        // The path decides which handler answers. For the endless and trickling feeds the
        // published one is never served, though it is still built.
        setup.feedURL = url(c.feedPath);
        const auto start = std::chrono::steady_clock::now();
        // This value stands if the check finds nothing newer and the row does not insist on
        // staging. It then fails the comparison of reasons, or the check for success, with a
        // readable text.
        std::variant<StagedUpdate, UpdateFailure> staged = UpdateFailure{"up to date"};
        // Spelled out here and not through `checkAndStage`, because `stageAnyway` has to step in
        // at the up-to-date outcome.
        auto outcome = checkUpdateFeed(setup, platform::linux_backend::CurlHttpClient::perform);
        if (auto* failure = std::get_if<UpdateFailure>(&outcome))
            staged = *failure;
        else if (auto* entry = std::get_if<UpdateFeedEntry>(&outcome))
            staged = stageUpdate(setup, *entry, platform::linux_backend::CurlHttpClient::perform);
        else if (c.stageAnyway)
            staged = stageUpdate(setup, std::get<UpdateFeedEntry>(parseUpdateFeed(feed, setup.feedURL)),
                                 platform::linux_backend::CurlHttpClient::perform);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %.2f s\n", c.name, took);
        // Generous: a deadline of 2 s on a loaded machine with sanitizers.
        EXPECT_LT(took, 10.0) << c.name;
        // An empty reason marks the row that must install. It shows that the refusals before it
        // left nothing that blocks a later update.
        if (c.reason.empty()) {
            ASSERT_TRUE(std::holds_alternative<StagedUpdate>(staged)) << std::get<UpdateFailure>(staged).reason;
            ASSERT_EQ(swapInStagedUpdate(setup, std::get<StagedUpdate>(staged)), std::nullopt);
            // After the swap the work folder holds the replaced application; discarding it does at
            // once what the next start would do through `removeUpdateLeftovers`.
            discardStagedUpdate(std::get<StagedUpdate>(staged));
            EXPECT_EQ(installedProgram(), markingProgram("new"));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<UpdateFailure>(staged)) << c.name;
        EXPECT_EQ(std::get<UpdateFailure>(staged).reason, c.reason) << c.name;
        EXPECT_EQ(installedProgram(), markingProgram("old")) << c.name;
        EXPECT_TRUE(beside().empty()) << c.name << ": nothing staged";
    }
}

// Covers an equal version, a lower one whose last part is larger (1.3.9 against 1.4.0), and one
// with fewer parts. The part order matters: 9 exceeds 0, yet 1.3.9 is older because 3 is below 4.
TEST_F(FeedUpdaterTest, OlderOrSameVersionAndHttpFeedsElsewhereAreNeverFetchedOrInstalled) {
    for (const char* version : {"1.4.0", "1.3.9", "0.9"}) {
        // Feed entry and archive are both properly signed, so the signatures give the updater no
        // reason to refuse.
        publish(makeArchive(appEntries("new")), Release::with([&](Release& r) { r.version = version; }));
        EXPECT_TRUE(std::holds_alternative<UpdateUpToDate>(
            checkUpdateFeed(setup, platform::linux_backend::CurlHttpClient::perform)))
            << version;
        // A replayed feed entry handed straight to the stager is refused as well.
        auto entry = std::get<UpdateFeedEntry>(parseUpdateFeed(feed, setup.feedURL));
        auto staged = stageUpdate(setup, entry, platform::linux_backend::CurlHttpClient::perform);
        ASSERT_TRUE(std::holds_alternative<UpdateFailure>(staged)) << version;
        EXPECT_TRUE(beside().empty());
    }
    int fetches = 0;
    // Stands in for the HTTP client and only counts. Its answer would not parse as a feed either,
    // so the count, and not the failure alone, shows that the address was refused before any
    // request.
    UpdateFetch counting = [&](const platform::HttpRequest&,
                               const platform::CancellationToken&) -> platform::HttpResult {
        ++fetches;
        return platform::HttpResponse{200, {}, "{}"};
    };
    // A copy, so the fixture's own `setup` keeps pointing at the loopback feed.
    UpdaterSetup elsewhere = setup;
    elsewhere.feedURL = "http://updates.example.com/feed.json";
    const auto outcome = checkUpdateFeed(elsewhere, counting);
    ASSERT_TRUE(std::holds_alternative<UpdateFailure>(outcome));
    EXPECT_NE(std::get<UpdateFailure>(outcome).reason.find("refused"), std::string::npos);
    EXPECT_EQ(fetches, 0);
}

// Staging without swapping is the state a crash leaves behind. The test shows that the installed
// folder needs no repair and that the staged copy is found and removed by the next start.
TEST_F(FeedUpdaterTest, CrashBetweenStagingAndSwapLeavesTheOldAppRunnable) {
    publish(makeArchive(appEntries("new")));
    auto staged = checkAndStage();
    ASSERT_TRUE(std::holds_alternative<StagedUpdate>(staged));
    // The process dies here: no swap. The old program is whole and starts.
    EXPECT_EQ(installedProgram(), markingProgram("old"));
    ASSERT_EQ(relaunchUpdatedApp(app), std::nullopt);
    EXPECT_TRUE(waitFor(root / "ran-old"));
    // As with the new program, the mark has to go first, or the final check would find it beside
    // the application.
    fs::remove(root / "ran-old");
    // Its next start clears the staged copy.
    EXPECT_EQ(removeUpdateLeftovers(app), 1);
    EXPECT_TRUE(beside().empty());
}

// The archive's top folder is always Corve.app here, while the installed one has another name. The
// swap must go by `appFolder`, so the new program has to appear under the renamed path.
TEST_F(FeedUpdaterTest, ArchiveFolderTakesThePlaceOfARenamedAppFolder) {
    const fs::path renamed = root / "Stillwend.app";
    fs::rename(app, renamed);
    // Both copies of the path must follow the rename: `app` is what the helpers look at,
    // `setup.appFolder` what the updater replaces.
    app = renamed;
    setup.appFolder = renamed;
    publish(makeArchive(appEntries("new")));
    auto staged = checkAndStage();
    ASSERT_TRUE(std::holds_alternative<StagedUpdate>(staged)) << std::get<UpdateFailure>(staged).reason;
    ASSERT_EQ(swapInStagedUpdate(setup, std::get<StagedUpdate>(staged)), std::nullopt);
    EXPECT_EQ(installedProgram(), markingProgram("new"));
    discardStagedUpdate(std::get<StagedUpdate>(staged));
    EXPECT_TRUE(beside().empty());
}

TEST(UpdateFeed, ParsesStrictlyAndResolvesTheArchiveAgainstTheFeed) {
    // 64 bytes is the length of a signature and 64 hex digits that of a SHA-256. Parsing needs
    // only the right shapes, so the contents can be filler.
    const std::string sig = base64Encode(std::string(64, 's'));
    const std::string sha(64, 'a');
    auto feedText = [&](const std::string& archive, const std::string& extra = "") {
        return R"({"version":"2.0","build":"9","archive":")" + archive + R"(","size":10,"sha256":")" + sha +
               R"(","signature":")" + sig + R"(","entrySignature":")" + sig + "\"" + extra + "}";
    };
    struct Case {
        std::string archive;
        std::string expected;
    };
    const Case cases[] = {
        {"update.tar.gz", "https://host.example/a/b/update.tar.gz"},
        {"../files/u.tar.gz", "https://host.example/a/files/u.tar.gz"},
        {"/root.tar.gz", "https://host.example/root.tar.gz"},
        {"//cdn.example/x.tar.gz", "https://cdn.example/x.tar.gz"},
        {"https://other.example/y.tar.gz?t=1", "https://other.example/y.tar.gz?t=1"},
    };
    for (const auto& c : cases) {
        auto parsed = parseUpdateFeed(feedText(c.archive), "https://host.example/a/b/feed.json?channel=1");
        ASSERT_TRUE(std::holds_alternative<UpdateFeedEntry>(parsed)) << c.archive;
        EXPECT_EQ(std::get<UpdateFeedEntry>(parsed).archiveURL, c.expected);
    }
    // Wrong top-level type, cut-off JSON, a negative size, a short digest, a short signature and a
    // missing version. Each must come back as the string alternative, an error text, and not as an
    // entry or an exception.
    for (const std::string& bad :
         {std::string("[]"), std::string("{"),
          R"({"version":"2.0","build":"9","archive":"a","size":-1,"sha256":")" + sha + R"(","signature":")" + sig +
              "\"}",
          R"({"version":"2.0","build":"9","archive":"a","size":10,"sha256":"abc","signature":")" + sig + "\"}",
          R"({"version":"2.0","build":"9","archive":"a","size":10,"sha256":")" + sha + R"(","signature":"c2hvcnQ="})",
          R"({"build":"9","archive":"a","size":10,"sha256":")" + sha + R"(","signature":")" + sig + "\"}"})
        EXPECT_TRUE(std::holds_alternative<std::string>(parseUpdateFeed(bad, "https://host.example/feed.json"))) << bad;
    // Eight base64 characters with one pad hold 5 bytes, so this is refused, while the 32 bytes on
    // the next line are a key's length.
    EXPECT_FALSE(parseUpdateKey("c2hvcnQ="));
    EXPECT_TRUE(parseUpdateKey(base64Encode(std::string(32, 'k'))));
}

// The feed updater on a run loop: a user's check, the prompt, install and relaunch; and the
// automatic check that stages for the next quit.
class FeedUpdaterFlowTest : public FeedUpdaterTest {
protected:
    // Builds an updater as the application would, with quitting and relaunching replaced by
    // records. The returned `Updater` owns the `FeedUpdater`; the pointer handed out through the
    // parameter is only for looking inside and is valid as long as that updater lives.
    std::unique_ptr<Updater> makeUpdater(FeedUpdater*& feedUpdater) {
        auto owned = std::make_unique<FeedUpdater>(
            FeedUpdater::Services{world.runLoop, queues, world.defaults, logger,
                                  platform::linux_backend::CurlHttpClient::perform, [this] { ++quitRequests; },
                                  [this](const fs::path& folder) {
                                      // Notes the folder and reports success without starting
                                      // anything, so flow tests need no wait for a child process.
                                      relaunched.push_back(folder);
                                      return std::optional<std::string>();
                                  },
                                  &world.launchAgent},
            setup);
        // Taken before ownership moves into the `Updater` below; afterwards `owned` is empty.
        feedUpdater = owned.get();
        return std::make_unique<Updater>(
            world.clocks, BundleInfo::fromJSON(R"({"CFBundleShortVersionString":"1.4.0"})"), std::move(owned));
    }
    // Work runs on real threads, but its results reach the updater through the simulated run loop,
    // which has to be turned here. The loop gives up after 20 s of real time and returns the
    // condition's last state. Simulated time does not move, so timers need `world.advance`.
    bool turnUntil(const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            world.runLoop.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // Keeps error messages only, which lets a test demand an exact list without being upset by
    // lower levels.
    struct RecordingLogger : platform::Logger {
        void log(platform::LogLevel level, std::string_view, std::string_view message) override {
            if (level == platform::LogLevel::error) errors.emplace_back(message);
        }
        std::vector<std::string> errors;
    } logger;
    platform::sim::SimWorld world;
    // Real threads, unlike the simulated world above, so downloads proceed while the test sleeps
    // between turns.
    platform::linux_backend::ThreadQueueFactory queues;
    // Counts requests to quit; nothing actually ends. A test plays the quit itself by calling
    // `applicationWillTerminate`.
    int quitRequests = 0;
    std::vector<fs::path> relaunched;
};

// Follows a user's update through its gates: prompt, download and checks, request to quit, and the
// swap only at termination. The old program is still in place after the quit request, which pins
// the swap to the last step.
TEST_F(FeedUpdaterFlowTest, UserInstallOpensTheGateOnlyOnceVerifiedThenSwapsAndRelaunches) {
    publish(makeArchive(appEntries("new")));
    FeedUpdater* feedUpdater = nullptr;
    auto updater = makeUpdater(feedUpdater);
    ASSERT_TRUE(turnUntil([&] { return updater->canCheckForUpdates(); }));
    updater->checkForUpdates();
    EXPECT_FALSE(feedUpdater->canCheckForUpdates()) << "one check at a time";
    ASSERT_TRUE(turnUntil([&] { return updater->prompt().has_value(); }));
    EXPECT_EQ(updater->prompt()->kind, UpdatePrompt::Kind::available);
    EXPECT_EQ(updater->prompt()->version, "1.5.0");
    updater->answerPrompt(UpdateChoice::install);
    EXPECT_FALSE(updater->isInstallingUpdate()) << "not before it is downloaded and checked";
    ASSERT_TRUE(turnUntil([&] { return quitRequests == 1; }));
    EXPECT_TRUE(updater->isInstallingUpdate());
    EXPECT_EQ(installedProgram(), markingProgram("old"));
    // Pretends that the background service runs as process 77, so the list of processes told about
    // the replacement can be checked below.
    world.launchAgent.serviceProcess = {platform::ServiceProcess::State::running, 77};
    updater->applicationWillTerminate();
    EXPECT_EQ(installedProgram(), markingProgram("new"));
    // The user asked for this update, so the application is opened again after the swap; the
    // automatic path below must not do so.
    EXPECT_EQ(relaunched, std::vector<fs::path>{app});
    EXPECT_EQ(world.launchAgent.toldReplaced, std::vector<std::int32_t>{77}) << "the watchdog opens the new program";
    EXPECT_EQ(beside().size(), 1u) << "the old folder waits for the new program";

    // A user check that finds the same version answers "You're up to date" once running it.
    setup.runningVersion = "1.5.0";
    // Stands for the first start of the new program. The wait includes an empty surrounding
    // because this updater's start clears away the old folder. The up-to-date answer follows from
    // `setup.runningVersion`, as the bundle information still says 1.4.0.
    auto again = makeUpdater(feedUpdater);
    ASSERT_TRUE(turnUntil([&] { return again->canCheckForUpdates() && beside().empty(); }));
    again->checkForUpdates();
    ASSERT_TRUE(turnUntil([&] { return again->prompt().has_value(); }));
    EXPECT_EQ(again->prompt()->kind, UpdatePrompt::Kind::upToDate);
}

// The automatic path differs from the user's in three ways: no prompt, no request to quit and no
// relaunch. The second half shows that a failed install opens no gate and keeps the program
// installed by the first.
TEST_F(FeedUpdaterFlowTest, AutomaticCheckStagesForTheNextQuitAndAFailedInstallAborts) {
    publish(makeArchive(appEntries("new")));
    FeedUpdater* feedUpdater = nullptr;
    auto updater = makeUpdater(feedUpdater);
    // Stops one step short of the delay to show that nothing is staged early; the step after it
    // makes the timer due.
    world.advance(FeedUpdater::kFirstCheckDelay - 1);
    EXPECT_FALSE(feedUpdater->staged());
    world.advance(1);
    ASSERT_TRUE(turnUntil([&] { return feedUpdater->staged().has_value(); }));
    EXPECT_FALSE(updater->prompt()) << "automatic work shows nothing";
    EXPECT_FALSE(updater->isInstallingUpdate()) << "staging alone opens no gate";
    EXPECT_EQ(quitRequests, 0);
    // A stopped service is told of the replacement as well, so the process number is what counts
    // and not the state.
    world.launchAgent.serviceProcess = {platform::ServiceProcess::State::stopped, 78};
    updater->applicationWillTerminate();
    EXPECT_EQ(installedProgram(), markingProgram("new"));
    EXPECT_TRUE(relaunched.empty());
    // Nothing is relaunched to clean up later, so the old folder must be gone as soon as the quit
    // is handled.
    EXPECT_TRUE(beside().empty());
    EXPECT_EQ(world.launchAgent.toldReplaced, std::vector<std::int32_t>{78}) << "swapped in at quit: told as well";

    // A bad archive on a user's install: the gate stays shut, the user hears why.
    setup.runningVersion = "1.5.0";
    // Only the archive's signature is wrong. The feed entry verifies, so the update is offered
    // first and fails after the user agrees to install it.
    publish(makeArchive(appEntries("newer")), Release::with([](Release& r) {
                r.version = "1.6.0";
                r.otherKey = true;
            }));
    auto second = makeUpdater(feedUpdater);
    ASSERT_TRUE(turnUntil([&] { return second->canCheckForUpdates(); }));
    second->checkForUpdates();
    ASSERT_TRUE(turnUntil([&] { return second->prompt().has_value(); }));
    second->answerPrompt(UpdateChoice::install);
    // Waits for a second prompt. Answering must have cleared the first, or this would return at
    // once and the kind below would still be `available`.
    ASSERT_TRUE(turnUntil([&] { return second->prompt().has_value(); }));
    EXPECT_EQ(second->prompt()->kind, UpdatePrompt::Kind::failed);
    EXPECT_NE(second->prompt()->detail.find("signature"), std::string::npos);
    EXPECT_FALSE(second->isInstallingUpdate());
    EXPECT_EQ(quitRequests, 0);
    // "new" was installed by the first half of this test; the refused archive is marked "newer".
    EXPECT_EQ(installedProgram(), markingProgram("new"));
    EXPECT_TRUE(beside().empty());
}

// A check that hits its deadline must tell the user, log once and release the updater. The second
// check uses the same updater, so a busy state left behind would show.
TEST_F(FeedUpdaterFlowTest, ATricklingFeedEndsAtItsDeadlineAndTheUpdaterCanCheckAgain) {
    publish(makeArchive(appEntries("new")));
    // Set before the updater exists, so no feed request of its can get the ordinary answer.
    trickleFeed = true;
    FeedUpdater* feedUpdater = nullptr;
    auto updater = makeUpdater(feedUpdater);
    ASSERT_TRUE(turnUntil([&] { return updater->canCheckForUpdates(); }));
    updater->checkForUpdates();
    ASSERT_TRUE(turnUntil([&] { return updater->prompt().has_value(); }));
    EXPECT_EQ(updater->prompt()->kind, UpdatePrompt::Kind::failed);
    EXPECT_EQ(updater->prompt()->detail, "download failed: not finished within 2 s");
    EXPECT_EQ(logger.errors, std::vector<std::string>{"update check failed: download failed: not finished within 2 s"});
    // The failure prompt has to be answered before the updater counts as idle again.
    updater->answerPrompt(UpdateChoice::dismiss);
    ASSERT_TRUE(turnUntil([&] { return updater->canCheckForUpdates(); })) << "back to idle";

    trickleFeed = false;
    updater->checkForUpdates();
    ASSERT_TRUE(turnUntil([&] { return updater->prompt().has_value(); }));
    EXPECT_EQ(updater->prompt()->kind, UpdatePrompt::Kind::available);
}

// Two refusals through one updater: an entry name that tries to add a line to the log, and a
// version the archive does not bear out. The prompt may show text the log must flatten, so both
// are compared in full.
TEST_F(FeedUpdaterFlowTest, AForgedVersionIsShownAndLoggedOnOneLineAndNothingIsStaged) {
    // An archive entry name with a line break in it reaches the log as one line.
    auto entries = appEntries("new");
    // Refused for its "..", and the reason quotes the name, which is how the line break reaches
    // the message.
    entries.push_back({"Corve.app/../x\nforged: line", Entry::Kind::file, "x"});
    publish(makeArchive(entries));
    FeedUpdater* feedUpdater = nullptr;
    auto updater = makeUpdater(feedUpdater);
    ASSERT_TRUE(turnUntil([&] { return updater->canCheckForUpdates(); }));
    updater->checkForUpdates();
    ASSERT_TRUE(turnUntil([&] { return updater->prompt().has_value(); }));
    updater->answerPrompt(UpdateChoice::install);
    ASSERT_TRUE(turnUntil([&] { return updater->prompt().has_value(); }));
    EXPECT_EQ(updater->prompt()->kind, UpdatePrompt::Kind::failed);
    // The prompt keeps the line break; in the log entry checked below, a space has taken its
    // place.
    EXPECT_EQ(updater->prompt()->detail, "refused: unsafe path Corve.app/../x\nforged: line");
    ASSERT_EQ(logger.errors.size(), 1u);
    EXPECT_EQ(logger.errors[0], "update install failed: refused: unsafe path Corve.app/../x forged: line");
    EXPECT_FALSE(feedUpdater->staged());
    EXPECT_FALSE(updater->isInstallingUpdate());
    EXPECT_TRUE(beside().empty());

    updater->answerPrompt(UpdateChoice::dismiss);
    // The archive says 1.0.0 and the feed 9.9.9, both signed. The prompt can only repeat the
    // feed's version, since the archive is not opened until the user chooses to install; the
    // mismatch surfaces then.
    publish(makeArchive(appEntries("new", "1.0.0")), Release::with([](Release& r) { r.version = "9.9.9"; }));
    updater->checkForUpdates();
    ASSERT_TRUE(turnUntil([&] { return updater->prompt().has_value(); }));
    EXPECT_EQ(updater->prompt()->version, "9.9.9");
    updater->answerPrompt(UpdateChoice::install);
    ASSERT_TRUE(turnUntil([&] { return updater->prompt().has_value(); }));
    EXPECT_EQ(updater->prompt()->detail, "refused: the archive holds 1.0.0, the feed announced 9.9.9");
    EXPECT_FALSE(feedUpdater->staged());
    EXPECT_EQ(quitRequests, 0);
    EXPECT_TRUE(beside().empty());
}

TEST(UpdateFrameworkChoice, NullUnlessFeedKeyAndAWritableFolderOfTheUser) {
    platform::sim::SimWorld world;
    const std::string key = base64Encode(std::string(32, 'k'));
    // The process id is in the parent folder's name because the application folder must itself end
    // in Corve.app. The clean-up at the end therefore removes the parent.
    const fs::path mine = fs::temp_directory_path() / ("corve-choice-" + std::to_string(::getpid())) / "Corve.app";
    fs::create_directories(mine / "Contents");
    auto info = [&](const fs::path& folder, const std::string& feed, const std::string& publicKey) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when it is read on the next line.
        std::ofstream(folder / "Contents/Info.json") << nlohmann::json{
            {"CFBundleShortVersionString", "1.0"},
            {"CorveUpdateFeedURL", feed},
            {"CorveUpdatePublicKey", publicKey}}.dump();
        return BundleInfo::read(folder / "Contents/Info.json");
    };
    auto isFeed = [&](const BundleInfo& bundle) {
        auto framework =
            makeUpdateFramework(world.platform(), bundle, platform::linux_backend::CurlHttpClient::perform, {});
        // `dynamic_cast` of a null pointer gives null, so this is false both for no framework and
        // for one of another type.
        return dynamic_cast<FeedUpdater*>(framework.get()) != nullptr;
    };
    // The one complete combination comes first; each line after it changes a single part: no feed,
    // plain http to another host, no key. That ties each refusal to the part that changed.
    EXPECT_TRUE(isFeed(info(mine, "https://updates.example/feed.json", key)));
    EXPECT_FALSE(isFeed(info(mine, "", key)));
    EXPECT_FALSE(isFeed(info(mine, "http://updates.example/feed.json", key)));
    EXPECT_FALSE(isFeed(info(mine, "https://updates.example/feed.json", "")));
    EXPECT_FALSE(isUserReplaceableAppFolder("/usr/lib/corve/Corve.app"));
    fs::remove_all(mine.parent_path());
}

} // namespace
} // namespace corve::testing
