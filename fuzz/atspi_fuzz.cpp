// Reads arbitrary bytes as a browser's accessibility tree over AT-SPI: the roles, names,
// descriptions, field texts and document addresses the browser (or any program that claims to be
// one) reports, and reads the front tab's address from it as the enforcer does. Nothing may crash
// or hang, and an address read is one with a scheme.
//
// Input: one element a line, tab-separated: depth (a digit, windows at 0), AT-SPI role, showing
// ("1" or not), name, description, text, document address.
#include "Corve/enforcement/AXBrowser.hpp"
#include "platform/linux/AtspiRoles.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Unlike assert, this check stays in builds that define NDEBUG, and the fuzzer records the abort
// as a crash together with its input.
void require(bool condition) {
    if (!condition) std::abort();
}

// References run only from parent to child, so no cycle forms and the whole tree is freed with its
// root. The strings are copies, not views into the input.
struct Node : platform::AXElement {
    std::string role;
    std::string name, description, text, address;
    std::vector<platform::AXElementRef> children;
};

// Empty parts are kept, so a field's index is its position: "0\t\t1" gives "0", "" and "1". Even
// empty text gives one part. The parts are views and must not outlive the text.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

class TreeAccessibility : public platform::Accessibility {
public:
    explicit TreeAccessibility(std::string_view input) : app_(std::make_shared<Node>()) {
        app_->role = "AXApplication";
        // The chain of open ancestors: the application first, then the latest node at each level
        // down to the last line read.
        std::vector<std::shared_ptr<Node>> path{app_};
        for (const auto line : split(input, '\n')) {
            // Only the first character counts as the depth, so "12" reads as 1. Other lines are
            // skipped whole.
            if (line.empty() || line[0] < '0' || line[0] > '9') continue;
            const auto fields = split(line, '\t');
            auto node = std::make_shared<Node>();
            const bool showing = fields.size() > 2 && fields[2] == "1";
            node->role = platform::linux_backend::mappedRole(std::string(fields.size() > 1 ? fields[1] : ""), showing);
            if (fields.size() > 3) node->name = fields[3];
            if (fields.size() > 4) node->description = fields[4];
            if (fields.size() > 5) node->text = fields[5];
            if (fields.size() > 6) node->address = fields[6];
            // A depth that skips levels is cut to the deepest open one: after a single window the
            // path holds 2, so a line with 5 asks for 6, gets 2 and becomes that window's child.
            // Depth 0 gives 1, which keeps the application, so back() always has a node.
            const std::size_t depth = std::min<std::size_t>(static_cast<std::size_t>(line[0] - '0') + 1, path.size());
            path.resize(depth);
            path.back()->children.push_back(node);
            path.push_back(node);
        }
    }

    bool isTrusted(bool) override { return true; }
    void openSystemSettings() override {}
    platform::AXElementRef application(std::int32_t pid, double) override { return pid == kPid ? app_ : nullptr; }
    std::optional<platform::AXValue> attribute(const platform::AXElementRef& element, std::string_view name) override {
        // A null element or one of another type ends here as no value.
        const auto* node = dynamic_cast<const Node*>(element.get());
        if (!node) return std::nullopt;
        if (name == "AXRole") return platform::AXValue(node->role);
        if (name == "AXChildren" || name == "AXWindows") return platform::AXValue(node->children);
        // The first child stands for the focused window, which for the application is the first
        // top-level line.
        if (name == "AXFocusedWindow") {
            if (node->children.empty()) return std::nullopt;
            return platform::AXValue(node->children.front());
        }
        if (name == "AXTitle") return platform::AXValue(node->name);
        if (name == "AXDescription") return platform::AXValue(node->description);
        if (name == "AXValue") return platform::AXValue(node->text);
        if (name == "AXURL" && !node->address.empty()) return platform::AXValue(platform::AXURL{node->address});
        return std::nullopt;
    }
    // Reports success but stores nothing, so the tree stays the same between reads.
    bool setAttribute(const platform::AXElementRef&, std::string_view, const platform::AXValue&) override {
        return true;
    }
    bool postKeys(std::int32_t, platform::AXKeyCommand) override { return true; }

    static constexpr std::int32_t kPid = 4242;

private:
    std::shared_ptr<Node> app_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TreeAccessibility ax(input);
    const auto address = corve::AXBrowser::url(ax, TreeAccessibility::kPid);
    if (address) require(address->scheme().has_value());
    // The tree is unchanged since the first read, so a different answer could only come from the
    // reader.
    require(corve::AXBrowser::url(ax, TreeAccessibility::kPid) == address);
    (void)corve::AXBrowser::hasAddressField(ax, TreeAccessibility::kPid);
    // For this pid application() returns null, so no address may come back.
    require(!corve::AXBrowser::url(ax, TreeAccessibility::kPid + 1));
    return 0;
}
