#include "platform/linux/JsonUserDefaults.hpp"

#include "platform/Files.hpp"
#include "platform/linux/LinuxFiles.hpp"

namespace platform::linux_backend {
namespace {

nlohmann::json load(const std::filesystem::path& file) {
    auto content = posix::read(file);
    if (!content) return nlohmann::json::object();
    auto parsed = nlohmann::json::parse(*content, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

} // namespace

JsonUserDefaults::JsonUserDefaults(RunLoop& runLoop, std::filesystem::path file)
    : MemoryUserDefaults(runLoop, load(file)), file_(std::move(file)) {}

std::filesystem::path JsonUserDefaults::defaultFile() { return configHome() / "Corve" / "defaults.json"; }

void JsonUserDefaults::persist(const nlohmann::json& values) {
    // A failed write keeps the values in memory; the next change tries again.
    posix::createDirectories(file_.parent_path());
    // Only the running program writes its defaults (a second copy hands over before it changes
    // any), so at its first write the folder's temporary files are those of a killed writer.
    if (!swept_) {
        posix::removeStaleTemporaries(file_.parent_path());
        swept_ = true;
    }
    posix::writeAtomically(file_, values.dump(2));
}

} // namespace platform::linux_backend
