#pragma once

#include "kit/enforcement/ClockReading.hpp"
#include "kit/enforcement/HoldLedger.hpp"
#include "kit/foundation/Date.hpp"
#include "platform/Files.hpp"
#include "platform/Keychain.hpp"
#include "platform/Logger.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace corve {

// The running hardcore commitments in three copies: holds.json in the state folder, a second
// holds.json in a folder named after the bundle identifier, and a keychain item. All readable
// copies are merged at construction, so deleting one or two of them changes nothing. Main loop
// only; a failure stops nothing (one surviving copy is enough) but a failed file write is logged.
class HoldVault {
public:
    static constexpr std::string_view kFileName = "holds.json";
    static constexpr std::string_view kBundleFolder = "com.tembrook.corve.mac";
    static constexpr std::string_view kKeychainService = "com.tembrook.corve.mac.holds";

    // Reads and merges the copies of the given state folder.
    HoldVault(platform::Files& files, platform::Keychain& keychain, platform::Logger& logger,
              const std::filesystem::path& folder);

    // The current ledger; replaced by the model before it calls save().
    HoldLedger ledger;

    // The state folder's copy first, then the bundle-identifier folder's.
    const std::array<std::filesystem::path, 2>& files() const { return files_; }

    // Writes the ledger to both files and to the keychain; nothing at all when it cannot be encoded.
    // False when the ledger could not be encoded or a file could not be written (each logged).
    bool save();

    // Whether a hold still runs: by uptime within its own boot (so a changed wall clock does not
    // end it), by trusted time after a reboot.
    static bool isActive(const HoldLedger::Hold& hold, Date now, const ClockReading& reading);

    std::optional<HoldLedger> readKeychain() const;
    // Updates the item in place; adds it only when there is none.
    void writeKeychain(std::string_view bytes);

private:
    platform::Files& fs_;
    platform::Keychain& keychain_;
    platform::Logger& logger_;
    std::array<std::filesystem::path, 2> files_;
};

} // namespace corve
