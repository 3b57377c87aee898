// The memory the feed updater holds while it downloads a 200 MB archive from a server on this
// machine: the peak resident size during the download, against the size just before it. The
// download goes through the stager's own request (straight to its file, bounded by the announced
// size); the bytes are no signed archive, so staging then stops at the hash check, after the
// figure is taken. The server runs in a child process so that only the client is measured.
#include "Corve/settings/UpdaterPackage.hpp"
#include "platform/linux/CurlHttpClient.hpp"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::uint64_t kArchiveSize = 200'000'000;

// Answers every request with kArchiveSize bytes, 64 KiB at a time.
[[noreturn]] void serve(int listener) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::string piece(64 * 1024, '\0');
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 131 + 7);
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        char request[4096];
        std::string seen;
        while (seen.find("\r\n\r\n") == std::string::npos) {
            const auto n = ::read(client, request, sizeof request);
            if (n <= 0) break;
            seen.append(request, static_cast<std::size_t>(n));
        }
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                 std::to_string(kArchiveSize) + "\r\nConnection: close\r\n\r\n";
        bool open = ::write(client, head.data(), head.size()) == static_cast<ssize_t>(head.size());
        for (std::uint64_t sent = 0; open && sent < kArchiveSize;) {
            const auto n = ::write(client, piece.data(), std::min<std::uint64_t>(piece.size(), kArchiveSize - sent));
            open = n > 0;
            if (open) sent += static_cast<std::uint64_t>(n);
        }
        ::close(client);
    }
}

struct Server {
    Server() {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        port = ntohs(address.sin_port);
        pid = ::fork();
        if (pid < 0) std::abort();
        if (pid == 0) serve(listener);
        ::close(listener);
    }
    ~Server() {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
    int port = 0;
};

// A field of /proc/self/status in kB.
long statusKB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// Starts a new peak of the resident size (VmHWM) from the current size.
bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

void BM_DownloadTwoHundredMegabyteArchive(benchmark::State& state) {
    static Server server; // forked before the transfers start any thread
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("corve-download-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "Corve.app");
    corve::UpdaterSetup setup{root / "Corve.app", "http://127.0.0.1/feed.json", {}, "1.0", {}};
    std::array<std::uint8_t, 64> secret{};
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(setup.publicKey.data(), secret.data());
    corve::UpdateFeedEntry entry;
    entry.version = "9.0";
    entry.build = "1";
    entry.archiveURL = "http://127.0.0.1:" + std::to_string(server.port) + "/archive.tar";
    entry.size = kArchiveSize;
    entry.signedText = corve::updateEntrySigningText(entry.version, entry.build, entry.archiveURL, entry.size, {});
    crypto_sign_detached(entry.entrySignature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(entry.signedText.data()), entry.signedText.size(),
                         secret.data());
    // Warm the transfer library once, so its first start is not counted as the download's.
    (void)platform::linux_backend::CurlHttpClient::perform({"GET", "http://127.0.0.1:1/", {}, "", 1}, {});

    double idleMB = 0, peakMB = 0;
    for (auto _ : state) {
        long peakKB = -1;
        const long idleKB = statusKB("VmRSS");
        if (!resetPeak()) {
            state.SkipWithError("cannot reset the peak resident size");
            break;
        }
        const corve::UpdateFetch measured = [&](const platform::HttpRequest& request,
                                                const platform::CancellationToken& token) {
            auto result = platform::linux_backend::CurlHttpClient::perform(request, token);
            peakKB = statusKB("VmHWM");
            return result;
        };
        const auto outcome = corve::stageUpdate(setup, entry, measured);
        const auto* failure = std::get_if<corve::UpdateFailure>(&outcome);
        if (!failure || failure->reason != "SHA-256 mismatch") {
            state.SkipWithError(failure ? failure->reason.c_str() : "staged a download that was never signed");
            break;
        }
        idleMB = static_cast<double>(idleKB) / 1024;
        peakMB = static_cast<double>(peakKB) / 1024;
    }
    fs::remove_all(root);
    state.counters["idle_MB"] = idleMB;
    state.counters["peak_MB"] = peakMB;
    state.counters["above_idle_MB"] = peakMB - idleMB;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kArchiveSize));
}
BENCHMARK(BM_DownloadTwoHundredMegabyteArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
