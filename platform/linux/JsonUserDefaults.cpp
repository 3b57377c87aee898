#include "platform/linux/JsonUserDefaults.hpp"

#include "platform/Files.hpp"
#include "platform/RecordFile.hpp"
#include "platform/SetAside.hpp"
#include "platform/linux/LinuxFiles.hpp"

namespace platform::linux_backend {
namespace {

// The stored object; a damaged file is moved aside (and logged) before the first change rewrites it.
nlohmann::json load(const std::filesystem::path& file, Logger& logger, Files* given) {
    nlohmann::json values = nlohmann::json::object();
    auto decode = [&values](const std::string& bytes) {
        auto parsed = MemoryUserDefaults::valuesFromText(bytes);
        if (!parsed) return false;
        values = std::move(*parsed);
        return true;
    };
    LinuxFiles own;
    readRecordBytes(given ? *given : own, logger, file, posix::kReadLimit, decode, "starting with the defaults");
    (void)takeSetAside(own); // nobody tells of what a passing object moved; the log says it
    return values;
}

} // namespace

JsonUserDefaults::JsonUserDefaults(RunLoop& runLoop, std::filesystem::path file, Logger& logger, Files* files)
    : MemoryUserDefaults(runLoop, load(file, logger, files)), file_(std::move(file)), logger_(logger) {
    // A folder an earlier version left readable by others is closed now, not only at the first write.
    std::error_code error;
    if (std::filesystem::is_directory(file_.parent_path(), error)) posix::createPrivateFolder(file_.parent_path());
}

std::filesystem::path JsonUserDefaults::defaultFile() { return configHome() / "Corve" / "defaults.json"; }

bool JsonUserDefaults::persist(const nlohmann::json& values) {
    // A failed write keeps the values in memory; the next change tries again.
    posix::createPrivateFolder(file_.parent_path());
    // Only the running program writes its defaults (a second copy hands over before it changes
    // any), so at its first write the folder's temporary files are those of a killed writer.
    if (!swept_) {
        posix::removeStaleTemporaries(file_.parent_path());
        swept_ = true;
    }
    if (posix::writeAtomically(file_, values.dump(2))) return true;
    logger_.log(LogLevel::error, "defaults", "Corve: could not write " + file_.filename().string());
    return false;
}

} // namespace platform::linux_backend
