// The view engine's shared pieces: identities, elements and their measuring, the active
// resolver. The built-in views live by family in ViewNodesLayout, ViewNodesText, ViewNodesShapes
// and ViewNodesModifiers.
#include "ui/view/ViewInternals.hpp"

#include "ui/text/RecentCache.hpp"

#include <functional>
#include <string>
#include <unordered_map>

namespace ui {

// ---- Shared pieces -----------------------------------------------------------------------------

namespace detail {

// Names a place in the tree from its parent's identity and one step below it. The arguments are
// not interchangeable, and nothing else enters the result, so the same path gives the same
// identity at each evaluation, which is what lets kept state be found again. Unsigned overflow
// simply wraps.
std::uint64_t mixIdentity(std::uint64_t a, std::uint64_t b) {
    std::uint64_t z = a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::unique_ptr<Element> makeElement(ViewKind kind, const Scope& scope, const std::shared_ptr<const Node>& self) {
    auto e = std::make_unique<Element>();
    e->kind = kind;
    e->node = self.get();
    e->keep = self;
    e->environment = scope.environment;
    e->identity = scope.identity;
    // Spacers and dividers read this to know which way their stack runs; it is empty where there
    // is no such direction, as in a layered stack.
    e->stackAxis = scope.stackAxis;
    return e;
}

namespace {
// GeometryNode::place reads this: it has to resolve views in the middle of layout and is handed no
// resolver. While it is null, a geometry reader stays without content.
Resolver* gActive = nullptr;
}
Resolver* activeResolver() { return gActive; }
void setActiveResolver(Resolver* r) { gActive = r; }

namespace {

// Laid-out texts by everything a layout depends on, shared between elements and kept across
// rebuilds while they are used: a tree evaluated again makes new elements for the same texts,
// which would otherwise lay each out anew. Results are never changed once made.
struct SharedLayout {
    std::vector<TextAttributes> runs;
    TextOptions options;
    std::optional<double> width, height;
    bool withRuns = false;
    std::shared_ptr<const TextLayoutResult> result;
};

// Searches the bucket of the inputs' hash and lays the text out only when no entry matches. The
// result is shared, so an element can go on using it after the cache has dropped its entry.
std::shared_ptr<const TextLayoutResult> sharedLayout(const std::vector<TextAttributes>& runs,
                                                     const TextOptions& options, std::optional<double> width,
                                                     std::optional<double> height, bool withRuns) {
    // By a hash of the inputs; entries that share one are told apart by comparing them whole.
    using Cache = RecentCache<size_t, std::vector<SharedLayout>>;
    static Cache cache(kTextsKeptFor);
    const double now = Cache::now();
    // The options and the other run attributes stay out of the hash. Texts that differ just in
    // those fall into one bucket, and the comparison below tells them apart.
    size_t h = std::hash<bool>{}(withRuns);
    const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    for (const auto& r : runs) {
        mix(std::hash<std::string>{}(r.text));
        mix(std::hash<const void*>{}(r.face.get()));
        mix(std::hash<double>{}(r.size));
    }
    mix(std::hash<double>{}(width.value_or(-1)));
    mix(std::hash<double>{}(height.value_or(-1)));
    std::vector<SharedLayout>* found = cache.find(h, now);
    if (found)
        for (const auto& e : *found)
            if (e.withRuns == withRuns && e.width == width && e.height == height && e.options == options &&
                e.runs == runs)
                return e.result;
    auto result = std::make_shared<const TextLayoutResult>(layoutText(runs, width, height, options, withRuns));
    if (!found) found = &cache.add(h, {}, now);
    found->push_back({runs, options, width, height, withRuns, result});
    return result;
}

} // namespace

// Asks this text's own recent layouts before the shared cache. The returned reference points into
// `layouts`, so a later call that adds an entry can leave it dangling; copy the pointer to keep
// it.
const std::shared_ptr<const TextLayoutResult>& TextData::layout(std::optional<double> width,
                                                                std::optional<double> height, bool withRuns) {
    // A layout made with runs also answers a request for geometry alone, but not the other way
    // round.
    for (auto& entry : layouts)
        if (entry.width == width && entry.height == height && (entry.withRuns || !withRuns)) return entry.result;
    // At eight entries the one added first goes, however recently it was used.
    if (layouts.size() >= 8) layouts.erase(layouts.begin());
    layouts.push_back({width, height, withRuns, sharedLayout(runs, options, width, height, withRuns)});
    return layouts.back().result;
}

} // namespace detail

// ---- Element --------------------------------------------------------------------------------

Size Node::sizeThatFits(Element&, ProposedSize) const { return {}; }
void Node::place(Element&, const Rect&, ProposedSize) const {}
void Node::draw(const Element& e, DisplayList& list) const {
    for (const auto& c : e.children) c->draw(list);
}
// No baseline of its own; a stack aligning by baselines then uses the bottom edge instead.
std::optional<double> Node::firstBaseline(Element&, Size) const { return std::nullopt; }
std::optional<double> Node::lastBaseline(Element&, Size) const { return std::nullopt; }

// A repeated proposal is answered without asking the node, so a node's size must depend on nothing
// that changes during the element's life except the proposal.
Size Element::measure(ProposedSize proposal) {
    for (int i = 0; i < cached_; ++i)
        if (cache_[i].proposal == proposal) return cache_[i].size;
    Size s = node ? node->sizeThatFits(*this, proposal) : Size{};
    // Six answers fit. From the seventh proposal on, the last slot is overwritten and the first
    // five stay.
    int slot = cached_ < 6 ? cached_++ : 5;
    cache_[slot] = {proposal, s};
    return s;
}

void Element::place(const Rect& rect, ProposedSize proposal) {
    frame = rect;
    if (node) node->place(*this, rect, proposal);
}

std::string Element::text() const {
    if (kind != ViewKind::text || !data) return {};
    auto& t = *std::static_pointer_cast<detail::TextData>(data);
    return t.placed ? t.placed->displayed : t.content;
}

std::string Element::textAsSet() const {
    if (kind != ViewKind::text || !data) return {};
    return std::static_pointer_cast<detail::TextData>(data)->content;
}

// Depth first, the element itself before its children, so an outer match wins over one inside it.
// The pointer belongs to the tree.
const Element* Element::find(const std::function<bool(const Element&)>& match) const {
    if (match(*this)) return this;
    for (const auto& c : children)
        if (auto* f = c->find(match)) return f;
    return nullptr;
}

// The anchor is the fraction of the subview's size that lands on `position`: a 40 by 20 subview
// placed at (100, 50) by its centre (0.5, 0.5) gets its origin at (80, 40).
void LayoutSubview::place(Point position, UnitPoint anchor, ProposedSize proposal) const {
    Size s = element_->measure(proposal);
    element_->place(Rect(position.x - anchor.x * s.width, position.y - anchor.y * s.height, s.width, s.height),
                    proposal);
}

// The two kinds start from different tags, so the integer 5 and the string "5" are mixed
// differently although text() gives the same for both.
std::uint64_t Identity::hash() const {
    if (auto* i = std::get_if<std::int64_t>(&value)) return detail::mixIdentity(0x1d, static_cast<std::uint64_t>(*i));
    return detail::mixIdentity(0x2e, std::hash<std::string>{}(std::get<std::string>(value)));
}

std::string Identity::text() const {
    if (auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    return std::get<std::string>(value);
}

} // namespace ui
