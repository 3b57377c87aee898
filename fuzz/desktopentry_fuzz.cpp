// Parses arbitrary bytes as a desktop entry file and reads it as the application catalogue does:
// text under the size cap always parses, every read of a key is safe, and list items are never
// empty.
#include "platform/linux/DesktopEntryFile.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::linux_backend::DesktopEntryFile;
    using platform::linux_backend::EntryLocale;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto file = DesktopEntryFile::parse(text);
    require(file.has_value() == (size <= DesktopEntryFile::maxSize));
    if (!file) return 0;

    const std::string_view group = "Desktop Entry";
    const auto locale = EntryLocale::fromName("pt_BR.UTF-8@latin");
    (void)file->localeString(group, "Name", locale);
    (void)file->string(group, "Exec");
    (void)file->boolean(group, "Hidden");
    for (const char* key : {"Categories", "MimeType", "OnlyShowIn", "NotShowIn"})
        for (const auto& item : file->list(group, key)) require(!item.empty());
    // The first line's value, whatever its group, through the same readers.
    (void)DesktopEntryFile::unescape(text.substr(0, text.find('\n')));
    for (const auto& item : DesktopEntryFile::splitList(text.substr(0, 256))) require(!item.empty());
    (void)EntryLocale::fromName(text.substr(0, 64));
    return 0;
}
