#pragma once
// The feed updater's blocking steps, for a worker queue (or a developer tool): read the feed,
// download an archive to a private file beside the application folder, check its size, SHA-256
// and Ed25519 signature, unpack it into a staging folder, swap it in, start the new program.

#include "platform/HttpClient.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace corve {

using UpdateKey = std::array<std::uint8_t, 32>;
using UpdateDigest = std::array<std::uint8_t, 32>;
using UpdateSignature = std::array<std::uint8_t, 64>;

// One release as the feed describes it; the archive's address resolved against the feed's.
struct UpdateFeedEntry {
    std::string version;
    std::string build;
    std::string archiveURL;
    std::uint64_t size = 0;
    UpdateDigest sha256{};
    UpdateSignature signature{};
    // What "entrySignature" signs (updateEntrySigningText) and the signature itself.
    std::string signedText;
    UpdateSignature entrySignature{};

    friend bool operator==(const UpdateFeedEntry&, const UpdateFeedEntry&) = default;
};

// The feed: {"version", "build", "archive", "size", "sha256" (hex), "signature" (base64),
// "entrySignature" (base64)}. "signature" signs the archive's bytes; "entrySignature" signs the
// entry itself, so that what the feed announces is the publisher's word too. Readers that predate
// "entrySignature" ignore it; this one refuses an entry without it. A failure's text says what is
// wrong.
std::variant<UpdateFeedEntry, std::string> parseUpdateFeed(std::string_view json, std::string_view feedURL);
// The bytes "entrySignature" signs (Ed25519, the archive's key): "Stillwend update entry\n" and then
// the compact JSON object {"archive","build","sha256","size","version"}, keys in that order, the
// archive address as the feed writes it and the digest in lowercase hex.
std::string updateEntrySigningText(std::string_view version, std::string_view build, std::string_view archive,
                                   std::uint64_t size, const UpdateDigest& sha256);
// Whether the entry's own signature holds for the key; the reason when it does not.
std::optional<std::string> verifyUpdateEntry(const UpdateFeedEntry& entry, const UpdateKey& key);
// `reference` against `base` (an absolute http(s) address); none when it cannot be resolved.
std::optional<std::string> resolveUpdateURL(std::string_view base, std::string_view reference);
// A base64 Ed25519 public key; none when it is not one.
std::optional<UpdateKey> parseUpdateKey(std::string_view base64);

// Size, then SHA-256, then the signature over the bytes; the first mismatch's reason.
std::optional<std::string> verifyUpdateArchive(std::span<const std::uint8_t> bytes, const UpdateFeedEntry& entry,
                                               const UpdateKey& key);
// The one folder an update archive holds.
inline constexpr std::string_view kUpdateArchiveFolder = "Corve.app";

// The version and build an archive's own <appName>/Contents/Info.json names.
struct UpdateArchiveVersion {
    std::string version;
    std::string build;
};
// Reads that file out of the archive (at most 1 MiB) without unpacking anything; the reason when
// it is missing, too large or names no version.
std::variant<UpdateArchiveVersion, std::string> readUpdateArchiveVersion(std::span<const std::uint8_t> bytes,
                                                                         std::string_view appName);

// Unpacks a tar or zip archive (gzip, bzip2, xz or zstd) into the empty folder `into`. Only
// folders and regular files under "<appName>/" with plain relative paths are taken, and
// "<appName>/Contents/MacOS/Corve" must be an executable file; anything else refuses the whole
// archive (the folder may then hold part of it: the caller removes it).
std::optional<std::string> unpackUpdateArchive(std::span<const std::uint8_t> bytes, const std::filesystem::path& into,
                                               std::string_view appName);

// A file's bytes mapped read-only; empty for an empty file.
class MappedFile {
public:
    // Maps the open file `fd` (which stays the caller's); none when it cannot.
    static std::optional<MappedFile> map(int fd);
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    MappedFile(const MappedFile&) = delete;
    ~MappedFile();
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
    MappedFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// How long and how large the feed updater's requests may grow. Each request ends at its
// deadline however steadily it trickles, and at its size bound at once.
struct UpdateLimits {
    double noProgress = 60;                    // seconds without a byte moving
    double feedDeadline = 60;                  // the whole feed request
    double archiveDeadlineFloor = 300;         // the whole archive request, at least…
    double archiveBytesPerSecond = 64 * 1024;  // …or as long as the archive takes at this slowest rate
    std::uint64_t maxFeedSize = 1u << 20;      // 1 MiB
    std::uint64_t maxArchiveSize = 512u << 20; // 512 MiB, whatever the feed announces

    double archiveDeadline(std::uint64_t size) const;
};

// What the feed updater works on.
struct UpdaterSetup {
    std::filesystem::path appFolder; // …/Corve.app
    std::string feedURL;
    UpdateKey publicKey{};
    std::string runningVersion;
    UpdateLimits limits{};
};

// One blocking HTTP request (the platform's transfer, called on a worker).
using UpdateFetch =
    std::function<platform::HttpResult(const platform::HttpRequest&, const platform::CancellationToken&)>;

struct UpdateUpToDate {};
struct UpdateFailure {
    std::string reason;
};
using UpdateCheckOutcome = std::variant<UpdateUpToDate, UpdateFeedEntry, UpdateFailure>;

// Reads the feed (at most maxFeedSize bytes) and checks the entry's signature and size; an entry
// only for a version greater than the running one.
UpdateCheckOutcome checkUpdateFeed(const UpdaterSetup& setup, const UpdateFetch& fetch,
                                   const platform::CancellationToken& token = {});

// A verified update unpacked beside the application folder, waiting to be swapped in.
struct StagedUpdate {
    UpdateFeedEntry entry;
    std::filesystem::path workFolder; // private; holds the staged application folder
    std::filesystem::path stagedApp;
};

// Downloads the archive into a private work folder beside the application folder (straight to a
// file, never more than the announced size), verifies it, checks that the version and build its
// own Info.json names are the entry's and newer than the running version ("refused: the archive
// holds <v>, the feed announced <w>", "refused: <v> is not newer than <running>"), and only then
// unpacks it there. Any failure removes the work folder.
std::variant<StagedUpdate, UpdateFailure> stageUpdate(const UpdaterSetup& setup, const UpdateFeedEntry& entry,
                                                      const UpdateFetch& fetch,
                                                      const platform::CancellationToken& token = {});
// Exchanges the staged folder with the application folder in one step; the old one is then in
// the work folder. None on success.
std::optional<std::string> swapInStagedUpdate(const UpdaterSetup& setup, const StagedUpdate& staged);
// Removes the work folder (after a swap: the old application).
void discardStagedUpdate(const StagedUpdate& staged);
// Removes work folders that earlier runs left beside the application folder (a crash before a
// swap, or the old application after one). Returns how many.
int removeUpdateLeftovers(const std::filesystem::path& appFolder);
// Starts <appFolder>/Contents/MacOS/Corve with no arguments, without a shell. None on success.
std::optional<std::string> relaunchUpdatedApp(const std::filesystem::path& appFolder);

// Whether a per-user feed updater may replace this application folder: not under /usr, owned
// by the user, and the folder and its parent writable.
bool isUserReplaceableAppFolder(const std::filesystem::path& appFolder);

} // namespace corve
