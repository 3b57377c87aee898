#include "platform/RecordFile.hpp"

#include "platform/SetAside.hpp"

namespace platform {

namespace {

// Moves the damaged file aside and says so in one line; false when it is not there at all.
bool setAside(Files& files, Logger& logger, const std::filesystem::path& file, std::string_view consequence) {
    const auto moved = files.moveAside(file);
    const std::string name = file.filename().string();
    switch (moved.outcome) {
    case posix::MovedAside::Outcome::missing: return false;
    case posix::MovedAside::Outcome::moved:
        noteSetAside(files, file, moved.to);
        logger.log(LogLevel::error, "files",
                   "Corve: " + name + " was damaged and is kept as " + moved.to.filename().string() + "; " +
                       std::string(consequence));
        return true;
    case posix::MovedAside::Outcome::failed: break;
    }
    logger.log(LogLevel::error, "files",
               "Corve: " + name + " was damaged and could not be moved aside; " + std::string(consequence));
    return true;
}

} // namespace

bool readRecordBytes(Files& files, Logger& logger, const std::filesystem::path& file, std::size_t maxBytes,
                     const RecordDecoder& decode, std::string_view consequence) {
    if (const auto bytes = files.read(file, maxBytes); bytes && decode(*bytes)) return true;
    setAside(files, logger, file, consequence);
    return false;
}

std::filesystem::path goodCopyOf(const std::filesystem::path& file) {
    return file.parent_path() / (file.stem().string() + ".good.json");
}

bool readRecordBytesWithCopy(Files& files, Logger& logger, const std::filesystem::path& file, std::size_t maxBytes,
                             const RecordDecoder& decode) {
    if (const auto bytes = files.read(file, maxBytes); bytes && decode(*bytes)) return true;
    const std::filesystem::path copy = goodCopyOf(file);
    const auto copyBytes = files.read(copy, maxBytes);
    const bool fromCopy = copyBytes && decode(*copyBytes);
    setAside(files, logger, file, fromCopy ? "using its last good copy" : "starting afresh");
    if (!fromCopy) setAside(files, logger, copy, "starting afresh");
    return fromCopy;
}

bool writeRecordWithCopy(Files& files, const std::filesystem::path& file, std::string_view bytes) {
    const bool main = files.writeAtomically(file, bytes);
    // A copy that already holds these bytes (a save with nothing new since the last one) is left
    // as it is: they were synced when it was written, and writing it again would cost two more
    // syncs to the disk for nothing. The file itself is always written, so that a failing disk is
    // noticed at every save.
    const std::filesystem::path copyFile = goodCopyOf(file);
    if (const auto held = files.read(copyFile, bytes.size()); held && *held == bytes) return main;
    const bool copy = files.writeAtomically(copyFile, bytes);
    return main && copy;
}

} // namespace platform
