/*
 * Keeps one hold ledger in three places: two files and a keychain item. Construction reads
 * whichever copies it can and merges them into `ledger`, so one missing or damaged copy does not
 * stop the others from counting. save() encodes `ledger` once and writes the same bytes to all
 * three; a change to the member reaches storage only through that call.
 */
#include "Corve/enforcement/HoldVault.hpp"

#include "kit/foundation/Json.hpp"
#include "platform/RecordFile.hpp"

#include <exception>
#include <string>
#include <vector>

namespace corve {

namespace {

// Absent bytes and bytes that do not decode both give none, so the constructor skips that copy
// instead of throwing.
std::optional<HoldLedger> decodeLedger(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    try {
        return json::decodeText<HoldLedger>(*bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

HoldVault::HoldVault(platform::Files& files, platform::Keychain& keychain, platform::Logger& logger,
                     const std::filesystem::path& folder)
    : fs_(files),
      keychain_(keychain),
      logger_(logger),
      files_{folder / kFileName, files.applicationSupportFolder() / kBundleFolder / kFileName} {
    std::vector<HoldLedger> copies;
    for (const auto& file : files_) {
        // A damaged copy is moved aside before the next save writes this one again.
        if (auto copy = platform::readRecord<HoldLedger>(fs_, logger_, file, platform::posix::kReadLimit,
                                                         "the other copies are used"))
            copies.push_back(std::move(*copy));
    }
    if (auto copy = readKeychain()) copies.push_back(std::move(*copy));
    ledger = HoldLedger::merged(copies);
}

bool HoldVault::save() {
    std::string bytes;
    try {
        // Encoding comes before any write: a ledger with no JSON form leaves all stored copies as
        // they were.
        bytes = json::encodeText(ledger);
    } catch (const std::exception&) {
        logger_.log(platform::LogLevel::error, "enforcement", "Corve: could not write holds.json: no JSON form");
        return false;
    }
    // One failed file does not end the loop: if the first write fails and the second succeeds, the
    // result is false, yet the second file holds the new ledger.
    bool written = true;
    for (const auto& file : files_) {
        fs_.createPrivateFolder(file.parent_path());
        if (fs_.writeAtomically(file, bytes)) continue;
        // The folder tells which of the two copies failed; neither line holds the ledger.
        logger_.log(
            platform::LogLevel::error, "enforcement",
            "Corve: could not write " + file.parent_path().filename().string() + "/" + file.filename().string());
        written = false;
    }
    // Runs even when both files failed; its outcome does not enter the result, which speaks for
    // the files alone.
    writeKeychain(bytes);
    return written;
}

bool HoldVault::isActive(const HoldLedger::Hold& hold, Date now, const ClockReading& reading) {
    return HoldLedger::isRunning(hold, now, reading);
}

std::optional<HoldLedger> HoldVault::readKeychain() const {
    const auto found = keychain_.read(kKeychainService);
    if (found.status != platform::KeychainStatus::success) return std::nullopt;
    return decodeLedger(found.data);
}

void HoldVault::writeKeychain(std::string_view bytes) {
    // An item that cannot be updated for another reason is left alone, never deleted and re-added.
    if (keychain_.update(kKeychainService, bytes) == platform::KeychainStatus::itemNotFound)
        keychain_.add(kKeychainService, bytes);
}

} // namespace corve
