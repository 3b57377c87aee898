/*
 * Locates Info.json from the running executable, keeps its JSON object as text and answers lookups
 * from that text. Reading a file ends in fromJSON, which turns unusable input into a value without
 * keys, so the getters need no error path: they fall back to a default or an empty string.
 */
#include "Corve/shell/BundleInfo.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

namespace corve {

namespace {

std::filesystem::path executablePath() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

bool isWebAddress(std::string_view text) {
    for (std::string_view scheme : {"https://", "http://"})
        if (text.size() > scheme.size() && text.substr(0, scheme.size()) == scheme) {
            // A host follows, with no blanks or controls anywhere.
            for (char c : text)
                if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
            // Three slashes in a row mean an empty host; a bare scheme already failed the size
            // test above.
            return text[scheme.size()] != '/';
        }
    return false;
}

} // namespace

const BundleInfo& BundleInfo::main() {
    // From Contents/bin/corve, the two parent steps lead to Contents, where Info.json is looked
    // for.
    static const BundleInfo info = read(executablePath().parent_path().parent_path() / "Info.json");
    return info;
}

BundleInfo BundleInfo::read(const std::filesystem::path& infoFile) {
    std::ifstream in(infoFile, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // Info.json sits in Contents/, the application folder above it.
    return fromJSON(text.str(), infoFile.parent_path().parent_path());
}

BundleInfo BundleInfo::fromJSON(std::string_view text, std::filesystem::path bundlePath) {
    BundleInfo info;
    info.bundlePath_ = std::move(bundlePath);
    // With exceptions off, a syntax error or empty text gives a discarded value, and json_ stays
    // empty.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) info.json_ = parsed.dump();
    return info;
}

std::optional<std::string> BundleInfo::string(std::string_view key) const {
    if (json_.empty()) return std::nullopt;
    const auto object = nlohmann::json::parse(json_, nullptr, false);
    // json_ is either empty or the dump of an object, so find needs no type check here.
    const auto found = object.find(std::string(key));
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string BundleInfo::identifier() const {
    auto value = string(kIdentifierKey);
    return value && !value->empty() ? *value : std::string(kDefaultIdentifier);
}

std::string BundleInfo::shortVersion() const { return string(kShortVersionKey).value_or(""); }

std::string BundleInfo::version() const { return string(kVersionKey).value_or(""); }

std::string BundleInfo::apiBaseURL() const {
    if (auto value = string(kAPIBaseURLKey)) {
        const auto first = value->find_first_not_of("/ ");
        if (first != std::string::npos) {
            const auto last = value->find_last_not_of("/ ");
            // For "/ab/ " first is 1 and last is 2, so two characters, "ab", remain. A value of
            // only slashes and spaces never gets here and ends at the default.
            const std::string trimmed = value->substr(first, last - first + 1);
            if (isWebAddress(trimmed)) return trimmed;
        }
    }
    return std::string(kDefaultAPIOrigin);
}

} // namespace corve
