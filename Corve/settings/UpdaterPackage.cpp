/*
 * Does the parts of an update that need no run loop: reading the signed feed, downloading the
 * archive, verifying and unpacking it, and exchanging it with the installed application.
 * checkUpdateFeed yields a signed, newer entry; stageUpdate fetches its archive into a work folder
 * beside the application and returns a StagedUpdate; swapInStagedUpdate exchanges the two folders.
 * The order inside stageUpdate matters, since nothing is unpacked before size, digest, signature
 * and version agree. Failures travel back as text, and the caller of stageUpdate owns the work
 * folder until it is discarded.
 */
#include "Corve/settings/UpdaterPackage.hpp"

#include "kit/foundation/Base64.hpp"
#include "kit/foundation/Text.hpp"
#include "platform/HttpReceiver.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace corve {

namespace fs = std::filesystem;

namespace {

// Reads errno, so call it straight after the failed call, before anything else can change it.
std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Takes two digits a byte, in either case, and refuses any other length or character. For example
// "a3" gives high 10 and low 3, so the byte is 10 * 16 + 3 = 163.
std::optional<UpdateDigest> parseHexDigest(std::string_view hex) {
    UpdateDigest digest{};
    if (hex.size() != digest.size() * 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = nibble(hex[2 * i]), low = nibble(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return digest;
}

// "a/./b/../c" → "a/c", as a browser resolves a path.
std::string removeDotSegments(std::string_view path) {
    std::vector<std::string_view> out;
    const bool absolute = !path.empty() && path.front() == '/';
    std::size_t start = absolute ? 1 : 0;
    bool trailing = false;
    // The bound includes path.size() so that a path ending in "/" yields a last empty segment,
    // which keeps the slash: "/a/b/" stays "/a/b/".
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const auto segment = path.substr(start, end - start);
        trailing = end == path.size() && (segment == "." || segment == "..");
        if (segment == "..") {
            // A ".." with nothing left to remove is dropped, so a path can't climb above its root:
            // "/../a" gives "/a".
            if (!out.empty()) out.pop_back();
        } else if (segment != ".") {
            out.push_back(segment);
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i) result += '/';
        result += out[i];
    }
    // A last "." or ".." names a folder, so "/a/b/.." becomes "/a/" and not "/a".
    if (trailing && (result.empty() || result.back() != '/')) result += '/';
    return result;
}

// A letter, then letters, digits, "+", "-" or ".".
bool isScheme(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

bool sodiumReady() {
    // sodium_init gives 0 the first time, 1 when it was already done and -1 on failure. The static
    // keeps the first answer, so a failure lasts for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// An address as it may be shown or logged: scheme, host and path, without credentials, query
// or fragment (which may carry tokens).
std::string shownAddress(std::string_view url) {
    // Query and fragment go first, so that an "@" or "/" in them can't be taken for part of the
    // address. Behind the scheme, user:pw@host/a?t=1 then becomes host/a.
    url = url.substr(0, std::min(url.find_first_of("?#"), url.size()));
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return std::string(url);
    const auto authorityStart = schemeEnd + 3;
    const auto authorityEnd = std::min(url.find('/', authorityStart), url.size());
    const auto at = url.substr(0, authorityEnd).rfind('@');
    if (at == std::string_view::npos || at < authorityStart) return std::string(url);
    return std::string(url.substr(0, authorityStart)) + std::string(url.substr(at + 1));
}

// What a download shows when it failed: the bound and the deadline in the updater's own words.
std::string downloadFailure(const platform::HttpError& error, const platform::HttpRequest& request,
                            std::string_view what) {
    if (error.code == platform::HttpErrorCode::other &&
        error.message == platform::HttpReceiver::tooLargeMessage(request.maxBodySize))
        return "download failed: the " + std::string(what) + " is larger than " + std::to_string(request.maxBodySize) +
               " bytes";
    return "download failed: " + error.message;
}

// One GET within the request's bounds: 200 and the body (empty when it went to the file), or why not.
std::variant<std::string, UpdateFailure> fetchBody(const UpdateFetch& fetch, const platform::HttpRequest& request,
                                                   std::string_view what, const platform::CancellationToken& token) {
    // Checked here for feed and archive alike, since a feed may name an archive at another
    // address.
    if (!platform::isAllowedURL(request.url))
        return UpdateFailure{"refused address " + shownAddress(request.url) + " (https only, http to this machine)"};
    auto result = fetch(request, token);
    if (auto* error = std::get_if<platform::HttpError>(&result))
        return UpdateFailure{downloadFailure(*error, request, what)};
    auto& response = std::get<platform::HttpResponse>(result);
    if (response.status != 200) return UpdateFailure{"download failed: status " + std::to_string(response.status)};
    return std::move(response.body);
}

// Gives lower case, which updateEntrySigningText relies on: 163 is 10 * 16 + 3 and comes out as
// "a3".
std::string hexText(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Makes each missing folder of `relative` under `root`; none on success.
std::optional<std::string> makeFolders(const fs::path& root, const fs::path& relative) {
    fs::path at = root;
    for (const auto& part : relative) {
        at /= part;
        if (::mkdir(at.c_str(), 0755) == 0) continue;
        // An existing folder is fine, since entries share parents. lstat doesn't follow links, so
        // a link or a file in the way is a failure and not a way out of root.
        struct stat st {};
        if (errno != EEXIST || ::lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return "cannot make folder " + at.string();
    }
    return std::nullopt;
}

// An entry's path as plain relative components, or none when it is absolute or holds "..",
// "." or empty components (a leading "./" is allowed and dropped).
std::optional<fs::path> plainRelativePath(std::string_view path) {
    while (path.size() >= 2 && path.substr(0, 2) == "./") path.remove_prefix(2);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // Stripping can leave nothing: "./" or "/" alone is refused here.
    if (path.empty() || path.front() == '/') return std::nullopt;
    fs::path out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const auto part = path.substr(start, end - start);
        // An empty part comes from a double slash. Refusing ".." instead of resolving it keeps the
        // joined path below the target folder: "Corve.app/../x" fails.
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        out /= std::string(part);
        start = end + 1;
    }
    return out;
}

struct ArchiveReader {
    archive* handle = archive_read_new();
    ~ArchiveReader() { archive_read_free(handle); }
};

// Owns its descriptor. A copy would close the same number twice, so pass on file.fd and not the
// struct.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

std::optional<std::string> resolveUpdateURL(std::string_view base, std::string_view reference) {
    // Spaces, control characters and 0x7f are refused, not escaped; bytes from 0x80 up pass.
    for (char c : reference)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return std::nullopt;
    const auto schemeEnd = base.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    const auto authorityEnd = std::min(base.find_first_of("/?#", schemeEnd + 3), base.size());
    const std::string origin(base.substr(0, authorityEnd));
    std::string_view basePath = base.substr(authorityEnd);
    basePath = basePath.substr(0, std::min(basePath.find_first_of("?#"), basePath.size()));
    if (reference.empty()) return std::string(base.substr(0, std::min(base.find('#'), base.size())));
    // A reference with its own scheme stands alone.
    const auto firstSpecial = reference.find_first_of(":/?#");
    // A colon ends a scheme only when it comes before any "/", "?" or "#", so "dir/a:b" stays a
    // relative path. The result may have any scheme; fetchBody decides whether the address is
    // allowed.
    if (firstSpecial != std::string_view::npos && reference[firstSpecial] == ':' &&
        isScheme(reference.substr(0, firstSpecial)))
        return std::string(reference);
    if (reference.substr(0, 2) == "//") return std::string(base.substr(0, schemeEnd + 1)) + std::string(reference);
    const auto queryAt = std::min(reference.find_first_of("?#"), reference.size());
    const std::string_view refPath = reference.substr(0, queryAt);
    const std::string_view rest = reference.substr(queryAt);
    if (refPath.empty()) return origin + std::string(basePath) + std::string(rest);
    std::string merged;
    if (refPath.front() == '/') {
        merged = std::string(refPath);
    } else {
        // The last part of the base path gives way to the reference. With base path
        // "/updates/feed.json" and reference "../files/a.zip", merged is "/updates/../files/a.zip"
        // and the final path "/files/a.zip".
        const auto slash = basePath.rfind('/');
        merged = (slash == std::string_view::npos ? std::string("/") : std::string(basePath.substr(0, slash + 1))) +
                 std::string(refPath);
    }
    return origin + removeDotSegments(merged) + std::string(rest);
}

std::optional<UpdateKey> parseUpdateKey(std::string_view base64) {
    const auto bytes = base64Decode(base64);
    UpdateKey key{};
    // The length must match exactly: the copy below has no bound of its own, and a shorter key
    // would leave zeros in the rest.
    if (!bytes || bytes->size() != key.size()) return std::nullopt;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

std::variant<UpdateFeedEntry, std::string> parseUpdateFeed(std::string_view json, std::string_view feedURL) {
    const auto object = nlohmann::json::parse(json, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::string("the feed is not a JSON object");
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    UpdateFeedEntry entry;
    const auto version = text("version");
    const auto build = text("build");
    const auto archive = text("archive");
    const auto sha256 = text("sha256");
    const auto signature = text("signature");
    const auto entrySignature = text("entrySignature");
    if (!version || version->empty()) return std::string("the feed has no version");
    if (!build) return std::string("the feed has no build");
    if (!archive || archive->empty()) return std::string("the feed has no archive");
    const auto size = object.find("size");
    // Negative, fractional and quoted sizes fail here, because nlohmann marks only whole numbers
    // without a minus sign as unsigned.
    if (size == object.end() || !size->is_number_unsigned()) return std::string("the feed has no size");
    entry.size = size->get<std::uint64_t>();
    const auto digest = sha256 ? parseHexDigest(*sha256) : std::nullopt;
    if (!digest) return std::string("the feed's sha256 is not 64 hex digits");
    const auto signatureBytes = signature ? base64Decode(*signature) : std::nullopt;
    if (!signatureBytes || signatureBytes->size() != entry.signature.size())
        return std::string("the feed's signature is not 64 base64 bytes");
    if (!entrySignature) return std::string("the feed's entry is not signed");
    const auto entrySignatureBytes = base64Decode(*entrySignature);
    if (!entrySignatureBytes || entrySignatureBytes->size() != entry.entrySignature.size())
        return std::string("the feed's entrySignature is not 64 base64 bytes");
    const auto resolved = resolveUpdateURL(feedURL, *archive);
    if (!resolved) return std::string("the feed's archive address cannot be resolved");
    entry.version = *version;
    entry.build = *build;
    entry.archiveURL = *resolved;
    entry.sha256 = *digest;
    std::copy(signatureBytes->begin(), signatureBytes->end(), entry.signature.begin());
    std::copy(entrySignatureBytes->begin(), entrySignatureBytes->end(), entry.entrySignature.begin());
    // The signed text is rebuilt from the parsed values, with the archive address as the feed
    // wrote it and not as resolved. The digest goes through hexText, so upper-case hex in the feed
    // gives the same text. Nothing is verified yet: callers must pass the entry to
    // verifyUpdateEntry.
    entry.signedText = updateEntrySigningText(entry.version, entry.build, *archive, entry.size, entry.sha256);
    return entry;
}

std::string updateEntrySigningText(std::string_view version, std::string_view build, std::string_view archive,
                                   std::uint64_t size, const UpdateDigest& sha256) {
    // nlohmann's objects keep their keys sorted: the order is fixed whatever the feed's.
    const nlohmann::json object{
        {"version", version}, {"build", build}, {"archive", archive}, {"size", size}, {"sha256", hexText(sha256)}};
    return "Stillwend update entry\n" + object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> verifyUpdateEntry(const UpdateFeedEntry& entry, const UpdateKey& key) {
    if (!sodiumReady()) return std::string("no signature checks (libsodium did not start)");
    // The signature covers version, build, archive address, size and digest together, so callers
    // should act on those values only once this has returned none.
    if (crypto_sign_verify_detached(entry.entrySignature.data(),
                                    reinterpret_cast<const unsigned char*>(entry.signedText.data()),
                                    entry.signedText.size(), key.data()) != 0)
        return std::string("the feed's entry is not signed with the update key");
    return std::nullopt;
}

double UpdateLimits::archiveDeadline(std::uint64_t size) const {
    // Larger archives get more time in proportion. With a floor of 300 and a rate of 100000, say,
    // 50,000,000 bytes give 500, while 1,000,000 bytes would give 10 and so get 300.
    return std::max(archiveDeadlineFloor, static_cast<double>(size) / archiveBytesPerSecond);
}

std::optional<std::string> verifyUpdateArchive(std::span<const std::uint8_t> bytes, const UpdateFeedEntry& entry,
                                               const UpdateKey& key) {
    // A wrong length ends it before any hashing. Digest and signature must both hold, and the
    // signature is over the whole archive, not over its digest.
    if (bytes.size() != entry.size)
        return "size " + std::to_string(bytes.size()) + " instead of " + std::to_string(entry.size);
    if (!sodiumReady()) return std::string("no signature checks (libsodium did not start)");
    // OpenSSL's SHA-256 uses the processor's hashing instructions: a quarter of libsodium's time.
    UpdateDigest digest{};
    unsigned int digestSize = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &digestSize, EVP_sha256(), nullptr) != 1 ||
        digestSize != digest.size())
        return std::string("no SHA-256 (OpenSSL failed)");
    if (digest != entry.sha256) return std::string("SHA-256 mismatch");
    if (crypto_sign_verify_detached(entry.signature.data(), bytes.data(), bytes.size(), key.data()) != 0)
        return std::string("bad signature");
    return std::nullopt;
}

// Writes entries one by one and stops at the first it won't accept, leaving behind what it has
// written; stageUpdate then discards the work folder. Only plain files and folders under appName
// pass. The folder named by into must already exist.
std::optional<std::string> unpackUpdateArchive(std::span<const std::uint8_t> bytes, const fs::path& into,
                                               std::string_view appName) {
    ArchiveReader reader;
    archive* a = reader.handle;
    if (!a) return std::string("cannot read archives");
    archive_read_support_format_tar(a);
    archive_read_support_format_zip(a);
    // Built-in decompressors only: nothing outside this process reads the bytes.
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_zstd(a);
    if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
        // libarchive gives no text for some refusals.
        const char* why = archive_error_string(a);
        return std::string("not an archive: ") + (why ? why : "unknown format");
    }
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF) break;
        // Even a libarchive warning counts as damage here, as only ARCHIVE_OK goes on.
        if (status != ARCHIVE_OK) {
            const char* why = archive_error_string(a);
            return std::string("damaged archive: ") + (why ? why : "unreadable entry");
        }
        const char* name = archive_entry_pathname(entry);
        const std::string shown = name ? name : "(no name)";
        // Tested before the type, because a hard link can look like a regular file by its type. A
        // link could lead a later write out of the folder.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry)) return "link entry " + shown;
        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR) return "special entry " + shown;
        const auto relative = name ? plainRelativePath(name) : std::nullopt;
        if (!relative) return "unsafe path " + shown;
        if (relative->begin()->string() != appName) return "entry outside " + std::string(appName) + ": " + shown;
        if (type == AE_IFDIR) {
            if (auto failure = makeFolders(into, *relative)) return failure;
            continue;
        }
        // Archives need not list folders before their files, so parents are made here as well.
        if (auto failure = makeFolders(into, relative->parent_path())) return failure;
        const fs::path target = into / *relative;
        // O_EXCL makes a second entry for the same path fail, and O_NOFOLLOW won't open through a
        // link. The file stays 0600 at most until fchmod gives it its final mode.
        FileDescriptor file{::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (file.fd < 0) return errno == EEXIST ? "duplicate entry " + shown : errnoText(target.c_str());
        const void* block = nullptr;
        std::size_t blockSize = 0;
        la_int64_t offset = 0;
        la_int64_t written = 0;
        for (;;) {
            const int read = archive_read_data_block(a, &block, &blockSize, &offset);
            if (read == ARCHIVE_EOF) break;
            if (read != ARCHIVE_OK) return "damaged entry " + shown;
            // Sparse entries leave holes; our archives have none, so a gap is damage.
            if (offset != written) return "sparse entry " + shown;
            const auto* data = static_cast<const char*>(block);
            std::size_t left = blockSize;
            while (left > 0) {
                // write may take only part of a block: if it takes 4096 of 65536 bytes, the loop
                // goes on with the other 61440. EINTR means nothing was written, so the same bytes
                // are tried again.
                const auto n = ::write(file.fd, data, left);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return errnoText(target.c_str());
                }
                data += n;
                left -= static_cast<std::size_t>(n);
            }
            written += static_cast<la_int64_t>(blockSize);
        }
        // Executable bits as packed; never set-id bits or write access for others.
        const mode_t mode = (archive_entry_perm(entry) & 0111) ? 0755 : 0644;
        if (::fchmod(file.fd, mode) != 0) return errnoText(target.c_str());
    }
    struct stat program {};
    const fs::path executable = into / std::string(appName) / "Contents" / "MacOS" / "Corve";
    // An archive can be well formed and still hold no program, which would leave nothing to start
    // after the swap. lstat makes a link fail too.
    if (::lstat(executable.c_str(), &program) != 0 || !S_ISREG(program.st_mode) || !(program.st_mode & S_IXUSR))
        return "no executable " + std::string(appName) + "/Contents/MacOS/Corve";
    return std::nullopt;
}

std::variant<UpdateArchiveVersion, std::string> readUpdateArchiveVersion(std::span<const std::uint8_t> bytes,
                                                                         std::string_view appName) {
    constexpr la_int64_t kMaxInfoSize = 1 << 20;
    const fs::path wanted = fs::path(std::string(appName)) / "Contents" / "Info.json";
    const std::string missing = "the archive holds no " + wanted.string();
    ArchiveReader reader;
    archive* a = reader.handle;
    if (!a) return std::string("cannot read archives");
    archive_read_support_format_tar(a);
    archive_read_support_format_zip(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_zstd(a);
    if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) return missing;
    for (;;) {
        archive_entry* entry = nullptr;
        if (archive_read_next_header(a, &entry) != ARCHIVE_OK) return missing;
        const char* name = archive_entry_pathname(entry);
        const auto relative = name ? plainRelativePath(name) : std::nullopt;
        // The first match is enough: a second entry with this path can't change what goes in,
        // since unpackUpdateArchive refuses duplicates.
        if (!relative || *relative != wanted) continue;
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            return wanted.string() + " is not a file";
        // The header need not state a size, so the loop below counts as well. The limit is 1 << 20
        // = 1048576 bytes, and exactly that many still pass.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > kMaxInfoSize)
            return wanted.string() + " is too large";
        std::string text;
        char buffer[16384];
        for (;;) {
            const auto n = archive_read_data(a, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) return "damaged entry " + wanted.string();
            text.append(buffer, static_cast<std::size_t>(n));
            if (static_cast<la_int64_t>(text.size()) > kMaxInfoSize) return wanted.string() + " is too large";
        }
        const auto object = nlohmann::json::parse(text, nullptr, false);
        auto value = [&](const char* key) -> std::optional<std::string> {
            if (object.is_discarded() || !object.is_object()) return std::nullopt;
            const auto found = object.find(key);
            if (found == object.end() || !found->is_string()) return std::nullopt;
            return found->get<std::string>();
        };
        // The keys the application reads its own version and build from.
        auto version = value("CFBundleShortVersionString");
        // Broken JSON also ends here, since value() then gives none. A missing build is allowed
        // and reads as empty; stageUpdate compares it with the feed's.
        if (!version || version->empty()) return wanted.string() + " names no version";
        return UpdateArchiveVersion{std::move(*version), value("CFBundleVersion").value_or("")};
    }
}

std::optional<MappedFile> MappedFile::map(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    const auto size = static_cast<std::size_t>(st.st_size);
    // mmap fails for length 0, so an empty file becomes a null mapping, which the destructor
    // skips.
    if (size == 0) return MappedFile(nullptr, 0);
    // The mapping stays valid after the descriptor is closed or the file unlinked; stageUpdate
    // unlinks the archive while it is still mapped.
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return std::nullopt;
    return MappedFile(static_cast<const std::uint8_t*>(data), size);
}

// The source is emptied, so only one object unmaps the pages.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

UpdateCheckOutcome checkUpdateFeed(const UpdaterSetup& setup, const UpdateFetch& fetch,
                                   const platform::CancellationToken& token) {
    platform::HttpRequest request;
    request.url = setup.feedURL;
    request.timeout = setup.limits.noProgress;
    request.deadline = setup.limits.feedDeadline;
    request.maxBodySize = setup.limits.maxFeedSize;
    auto body = fetchBody(fetch, request, "feed", token);
    if (auto* failure = std::get_if<UpdateFailure>(&body)) return *failure;
    auto parsed = parseUpdateFeed(std::get<std::string>(body), setup.feedURL);
    if (auto* failure = std::get_if<std::string>(&parsed)) return UpdateFailure{*failure};
    auto& entry = std::get<UpdateFeedEntry>(parsed);
    // The steps below act on the entry's values, so the signature comes first, even before the
    // size is judged.
    if (auto failure = verifyUpdateEntry(entry, setup.publicKey)) return UpdateFailure{"refused: " + *failure};
    if (entry.size > setup.limits.maxArchiveSize)
        return UpdateFailure{"refused: the feed announces an archive of " + std::to_string(entry.size) +
                             " bytes, more than " + std::to_string(setup.limits.maxArchiveSize)};
    // Never a downgrade, nor the running version again from a replayed feed.
    if (text::compareNumeric(entry.version, setup.runningVersion) != std::weak_ordering::greater)
        return UpdateUpToDate{};
    return entry;
}

std::variant<StagedUpdate, UpdateFailure> stageUpdate(const UpdaterSetup& setup, const UpdateFeedEntry& entry,
                                                      const UpdateFetch& fetch,
                                                      const platform::CancellationToken& token) {
    auto notNewer = [&](const std::string& version) {
        return UpdateFailure{"refused: " + version + " is not newer than " + setup.runningVersion};
    };
    // checkUpdateFeed made these checks too. They are repeated because the entry may have waited
    // in the caller since, for instance while a prompt was open, and the download below acts on
    // its address and size.
    if (auto failure = verifyUpdateEntry(entry, setup.publicKey)) return UpdateFailure{"refused: " + *failure};
    if (text::compareNumeric(entry.version, setup.runningVersion) != std::weak_ordering::greater)
        return notNewer(entry.version);
    if (entry.size > setup.limits.maxArchiveSize)
        return UpdateFailure{"refused: the feed announces an archive of " + std::to_string(entry.size) +
                             " bytes, more than " + std::to_string(setup.limits.maxArchiveSize)};
    const std::string appName = setup.appFolder.filename().string();
    // The work folder sits beside the application because renameat2 can't exchange across file
    // systems. mkdtemp replaces the six X's in pattern itself, giving for example
    // ".Corve.app.update-a1B2c3", with mode 0700. removeUpdateLeftovers looks for the same prefix,
    // so change both together.
    std::string pattern = (setup.appFolder.parent_path() / ("." + appName + ".update-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return UpdateFailure{errnoText("cannot make the work folder")};
    // The archive's folder is always Corve.app; it takes the place of the folder whatever its name.
    StagedUpdate staged{entry, pattern, fs::path(pattern) / "staged" / std::string(kUpdateArchiveFolder)};
    // From here each failure has to go through fail or failWith, or the work folder stays behind.
    // The reason is built before the folder is removed, so errnoText still sees the errno of the
    // failed call.
    auto fail = [&](UpdateFailure failure) {
        discardStagedUpdate(staged);
        return failure;
    };
    auto failWith = [&](std::string reason) { return fail(UpdateFailure{std::move(reason)}); };
    const fs::path archivePath = staged.workFolder / "archive";
    FileDescriptor file{::open(archivePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (file.fd < 0) return failWith(errnoText("cannot make the download file"));
    {
        // Straight to the file and never past the announced size, so memory stays flat whatever
        // the server sends.
        platform::HttpRequest request;
        request.url = entry.archiveURL;
        request.timeout = setup.limits.noProgress;
        request.deadline = setup.limits.archiveDeadline(entry.size);
        // The body limit is the signed size itself: a longer reply fails the download, and a
        // shorter one fails the size check in verifyUpdateArchive.
        request.maxBodySize = entry.size;
        request.bodyFile = file.fd;
        auto body = fetchBody(fetch, request, "archive", token);
        if (auto* failure = std::get_if<UpdateFailure>(&body)) return fail(*failure);
    }
    if (token.isCancelled()) return failWith("cancelled");
    // The same descriptor is mapped, instead of opening the path again, so what is checked is the
    // file that was downloaded.
    auto mapped = MappedFile::map(file.fd);
    if (!mapped) return failWith(errnoText("cannot read the download"));
    if (auto failure = verifyUpdateArchive(mapped->bytes(), entry, setup.publicKey)) return failWith(*failure);
    // The version that goes in is the one that was signed: the archive's own, not the feed's word.
    auto held = readUpdateArchiveVersion(mapped->bytes(), kUpdateArchiveFolder);
    if (auto* failure = std::get_if<std::string>(&held)) return failWith("refused: " + *failure);
    const auto& inside = std::get<UpdateArchiveVersion>(held);
    // Both must match the signed entry. The message names builds only when the versions agree: 1.4
    // (12) against 1.4 (13), but 1.3 against 1.4.
    if (inside.version != entry.version || inside.build != entry.build) {
        const bool sameVersion = inside.version == entry.version;
        auto shown = [&](const std::string& version, const std::string& build) {
            return sameVersion ? version + " (" + build + ")" : version;
        };
        return failWith("refused: the archive holds " + shown(inside.version, inside.build) + ", the feed announced " +
                        shown(entry.version, entry.build));
    }
    if (text::compareNumeric(inside.version, setup.runningVersion) != std::weak_ordering::greater)
        return fail(notNewer(inside.version));
    // Unpacked from the very bytes that were checked.
    const fs::path stagingRoot = staged.workFolder / "staged";
    if (::mkdir(stagingRoot.c_str(), 0700) != 0) return failWith(errnoText("cannot make the staging folder"));
    if (auto failure = unpackUpdateArchive(mapped->bytes(), stagingRoot, kUpdateArchiveFolder))
        return failWith("refused: " + *failure);
    ::unlink(archivePath.c_str());
    // The archive file is unlinked by now, leaving the staged folder. The caller takes over
    // workFolder and has to see that it is removed in the end.
    return staged;
}

std::optional<std::string> swapInStagedUpdate(const UpdaterSetup& setup, const StagedUpdate& staged) {
    // RENAME_EXCHANGE swaps both names in one step, so appFolder never goes missing, and a failure
    // leaves both as they were. Afterwards stagedApp holds the old application, which is what
    // discardStagedUpdate then deletes.
    if (::renameat2(AT_FDCWD, staged.stagedApp.c_str(), AT_FDCWD, setup.appFolder.c_str(), RENAME_EXCHANGE) != 0)
        return errnoText("cannot swap the application folder");
    return std::nullopt;
}

void discardStagedUpdate(const StagedUpdate& staged) {
    std::error_code ignored;
    // This is clean-up, so its own errors are ignored; what stays behind is tried again by
    // removeUpdateLeftovers at the next start.
    fs::remove_all(staged.workFolder, ignored);
}

int removeUpdateLeftovers(const fs::path& appFolder) {
    const std::string prefix = "." + appFolder.filename().string() + ".update-";
    std::error_code error;
    int removed = 0;
    std::vector<fs::path> found;
    // Matches are collected first and removed afterwards, so the folder isn't changed while it is
    // being read.
    for (const auto& item : fs::directory_iterator(appFolder.parent_path(), error)) {
        const std::string name = item.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::error_code statError;
        // symlink_status looks at the link itself, so a link with a matching name is left alone.
        if (fs::symlink_status(item.path(), statError).type() == fs::file_type::directory) found.push_back(item.path());
    }
    for (const auto& path : found) {
        std::error_code ignored;
        if (fs::remove_all(path, ignored) > 0) ++removed;
    }
    return removed;
}

std::optional<std::string> relaunchUpdatedApp(const fs::path& appFolder) {
    const std::string program = (appFolder / "Contents" / "MacOS" / "Corve").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: the new copy outlives this one and whatever started it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int status = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number and need not set errno, hence strerror(status) and not
    // errnoText.
    if (status != 0) return "cannot start " + program + ": " + std::strerror(status);
    return std::nullopt;
}

bool isUserReplaceableAppFolder(const fs::path& appFolder) {
    if (appFolder.empty() || !appFolder.is_absolute()) return false;
    std::error_code error;
    // Links are resolved first, so a link in the home folder that points into /usr/ is refused
    // like the folder itself.
    const fs::path real = fs::weakly_canonical(appFolder, error);
    if (error) return false;
    const std::string text = real.string();
    if (text.rfind("/usr/", 0) == 0) return false;
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    // The parent must be writable as well, since the work folder is made there and the exchange
    // changes its entries.
    return ::access(real.c_str(), W_OK) == 0 && ::access(real.parent_path().c_str(), W_OK) == 0;
}

} // namespace corve
