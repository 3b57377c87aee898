#include "platform/linux/JsonUserDefaults.hpp"

#include "platform/Files.hpp"
#include "platform/linux/DefaultsFile.hpp"
#include "platform/linux/LinuxFiles.hpp"

namespace platform::linux_backend {
namespace {

nlohmann::json load(const std::filesystem::path& file) {
    const auto content = posix::read(file);
    return content ? readDefaults(*content) : nlohmann::json::object();
}

} // namespace

JsonUserDefaults::JsonUserDefaults(RunLoop& runLoop, std::filesystem::path file, Logger& logger)
    : MemoryUserDefaults(runLoop, load(file)), file_(std::move(file)), logger_(logger) {}

std::filesystem::path JsonUserDefaults::defaultFile() { return configHome() / "Corve" / "defaults.json"; }

bool JsonUserDefaults::persist(const nlohmann::json& values) {
    // A failed write keeps the values in memory; the next change tries again.
    posix::createDirectories(file_.parent_path());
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
