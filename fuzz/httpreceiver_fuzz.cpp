// Hands arbitrary bytes to the HTTP client's receiver as a server's header lines and body pieces
// would come: never a crash, the body never past its bound (in memory or in the file), headers
// within theirs and without line breaks, and nothing taken once the transfer was stopped.
//
// Input: one byte for the bound (high bit: 1 MiB, else 97 bytes per step), one for where the body
// goes (low bit: a file) and the size of its pieces, then header lines each ending in "\n" up to
// an empty one, then the body.
#include "platform/HttpReceiver.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

int bodyFile() {
    static const int fd = [] {
        const int made = ::memfd_create("corve-http-fuzz", MFD_CLOEXEC);
        require(made >= 0);
        return made;
    }();
    require(::ftruncate(fd, 0) == 0);
    require(::lseek(fd, 0, SEEK_SET) == 0);
    return fd;
}

void checkHeaders(platform::HttpReceiver& receiver) {
    const auto& headers = receiver.response().headers;
    require(headers.size() <= platform::HttpReceiver::kMaxHeaders);
    for (const auto& [name, value] : headers) {
        require(name.find_first_of("\r\n") == std::string::npos);
        require(value.find_first_of("\r\n") == std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint64_t bound = (data[0] & 0x80) ? (1u << 20) : std::uint64_t(data[0]) * 97;
    const bool toFile = data[1] & 1;
    const std::size_t piece = 1 + std::size_t(data[1] >> 1) * 53;
    std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

    const int fd = toFile ? bodyFile() : -1;
    platform::HttpReceiver receiver(bound, fd);
    bool stopped = false;
    // Header lines, each with its line end, up to the blank one.
    while (!input.empty()) {
        const auto end = input.find('\n');
        const auto line = input.substr(0, end == std::string_view::npos ? input.size() : end + 1);
        input.remove_prefix(line.size());
        const bool taken = receiver.takeHeaderLine(line);
        require(taken == !receiver.failure().has_value());
        checkHeaders(receiver);
        if (!taken) {
            stopped = true;
            break;
        }
        if (line == "\n" || line == "\r\n") break;
    }
    // The body in pieces.
    while (!stopped && !input.empty()) {
        const auto chunk = input.substr(0, std::min(piece, input.size()));
        input.remove_prefix(chunk.size());
        const auto before = receiver.bodySize();
        const bool taken = receiver.takeBody(chunk);
        require(taken == !receiver.failure().has_value());
        require(receiver.bodySize() == (taken ? before + chunk.size() : before));
        stopped = !taken;
    }
    require(receiver.bodySize() <= bound);
    if (toFile) {
        struct stat st {};
        require(::fstat(fd, &st) == 0);
        require(static_cast<std::uint64_t>(st.st_size) == receiver.bodySize());
        require(receiver.response().body.empty());
    } else {
        require(receiver.response().body.size() == receiver.bodySize());
    }
    if (stopped) {
        // Once stopped, nothing more is taken.
        const auto headers = receiver.response().headers.size();
        const auto body = receiver.bodySize();
        require(!receiver.takeHeaderLine("X-After: 1\r\n"));
        require(!receiver.takeBody("after"));
        require(receiver.response().headers.size() == headers && receiver.bodySize() == body);
    }
    return 0;
}
