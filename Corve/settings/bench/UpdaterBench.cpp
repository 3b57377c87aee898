// Checking a downloaded 50 MB update archive: size, SHA-256 and Ed25519 signature, reading the
// file once (mapped), as the feed updater does before unpacking.
#include "Corve/settings/UpdaterPackage.hpp"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

// 52,428,800 bytes.
constexpr std::size_t kArchiveSize = 50u * 1024 * 1024;

// Writes the archive to a temporary file and removes it at the end. Size, hash and signature are
// all taken from the same bytes, so the checks pass and the whole path is timed, not an early
// exit.
struct SignedArchive {
    SignedArchive() {
        if (sodium_init() < 0) std::abort();
        path = std::filesystem::temp_directory_path() / ("corve-update-bench-" + std::to_string(::getpid()));
        std::vector<std::uint8_t> bytes(kArchiveSize);
        // The fixed seed gives the same bytes on each run; the key pair is new each time.
        std::mt19937_64 random(7);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened for mapping.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::array<std::uint8_t, 64> secret{};
        crypto_sign_keypair(key.data(), secret.data());
        entry.size = bytes.size();
        crypto_hash_sha256(entry.sha256.data(), bytes.data(), bytes.size());
        crypto_sign_detached(entry.signature.data(), nullptr, bytes.data(), bytes.size(), secret.data());
    }
    ~SignedArchive() { std::filesystem::remove(path); }
    std::filesystem::path path;
    corve::UpdateKey key{};
    corve::UpdateFeedEntry entry;
};

void BM_VerifyFiftyMegabyteArchive(benchmark::State& state) {
    // The library may call this function several times to settle the iteration count; being
    // static, the archive is built once, outside the timed loop.
    static SignedArchive archive;
    for (auto _ : state) {
        const int fd = ::open(archive.path.c_str(), O_RDONLY | O_CLOEXEC);
        auto mapped = corve::MappedFile::map(fd);
        // An empty result means that the archive passed.
        auto failure = corve::verifyUpdateArchive(mapped->bytes(), archive.entry, archive.key);
        ::close(fd);
        if (failure) state.SkipWithError(failure->c_str());
        benchmark::DoNotOptimize(failure);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kArchiveSize));
}
BENCHMARK(BM_VerifyFiftyMegabyteArchive)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
