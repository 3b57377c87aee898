#include "ui/view/ViewHost.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/ViewInternals.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ui {

namespace {

struct Record {
    std::vector<std::shared_ptr<detail::SlotBase>> slots;
    std::shared_ptr<const void> changeValue;
    // The drawn value for exchangeDrawnValue, and the draw it was taken after.
    std::shared_ptr<const void> drawnValue;
    std::uint64_t drawnAfter = ~std::uint64_t{0};
    std::function<void()> onDisappear;
    std::uint64_t pass = 0;
    std::uint64_t owner = 0; // the evaluation it was last met in (0: none)
};

// One evaluation that can be repeated alone: a component's (its node, the scope it was resolved
// in and the elements it made), or the content an element resolves as it is placed (no node).
struct Evaluation {
    struct Made {
        Element* element;
        std::uint64_t identity;
        std::optional<Identity> explicitId; // as made: a parent may set another
        std::optional<Axis> stackAxis;      // as made: a parent may set another
    };
    std::uint64_t parent = 0;   // the evaluation this one ran in (0: none)
    std::uint64_t pass = 0;     // the last pass that met it
    std::uint64_t keptPass = 0; // the last pass that met it with equal inputs and kept what it made
    std::shared_ptr<const Node> node;
    detail::Scope scope;
    std::vector<Made> made;
    bool twice = false;       // met twice in its last pass (a repeated identity): its elements are not all known
    bool readsShared = false; // its body read a typed environment entry (a shared model)
};

constexpr std::uint64_t kRootIdentity = 0x5157;
constexpr int kMaxRounds = 8;

// The path from `root` to `target` (both included), searched by address.
bool pathTo(Element* root, const Element* target, std::vector<Element*>& path) {
    path.push_back(root);
    if (root == target) return true;
    for (auto& c : root->children)
        if (pathTo(c.get(), target, path)) return true;
    path.pop_back();
    return false;
}

// A kept element was drawn since it was resolved: its implicit animation saw its value change then
// and not since, as a new resolution would find.
void settleImplicitAnimations(Element& e) {
    if (e.data && dynamic_cast<const detail::ImplicitAnimationNode*>(e.node))
        *std::static_pointer_cast<bool>(e.data) = false;
    for (auto& c : e.children) settleImplicitAnimations(*c);
}

} // namespace

struct ViewHost::Impl final : detail::Resolver {
    View rootView;
    std::shared_ptr<const Environment> environment;
    Size size;
    std::shared_ptr<detail::Invalidation> inval = std::make_shared<detail::Invalidation>();
    std::unordered_map<std::uint64_t, Record> records;
    std::unordered_map<std::uint64_t, Evaluation> evaluations;
    std::vector<std::uint64_t> evaluating; // the evaluations running, innermost last
    std::uint64_t pass = 0;
    std::uint64_t draws = 0;
    std::uint64_t drawsAtUpdate = 0;
    bool holdRounds = false;
    bool appearing = false; // an appear action runs
    std::vector<std::function<void()>> scheduled;
    std::unique_ptr<Element> root;

    // Keeping what equal components made. A pass that may keep (`reuse`) takes their elements out of
    // the tree it replaces instead of evaluating them again; the evaluations in `mustRun` run all the
    // same, also inside what was kept.
    bool reuse = false;
    std::unordered_set<std::uint64_t> mustRun;
    std::unordered_set<const Element*> mustRunMade; // what they made, when known
    bool mustRunMadeKnown = false;
    std::vector<std::uint64_t> kept; // in this pass
    // Where each element of the replaced part of the tree sits, built when first needed.
    struct Slot {
        Element* parent; // null: a top of the replaced part
        size_t index;
        std::unique_ptr<Element>* owner;
    };
    std::vector<std::unique_ptr<Element>*> replaced;
    std::unordered_map<const Element*, Slot> slots_;
    bool slotsIndexed = false;
    // The component that made each place taking input, and the focused place of the last pass: a
    // focus that moved changes the look of the places it left and reached.
    std::unordered_map<std::uint64_t, std::uint64_t> placeOwners;
    std::optional<std::uint64_t> lastFocus;

    std::uint64_t current() const { return evaluating.empty() ? 0 : evaluating.back(); }

    Record& touch(std::uint64_t id) {
        Record& r = records[id];
        r.pass = pass;
        r.owner = current();
        return r;
    }

    void resolveView(const View& view, const detail::Scope& scope, detail::Elements& out) override {
        if (view.node()) view.node()->resolve(*this, scope, out, view.node());
    }
    void resolveComponent(const detail::Scope& scope, std::uint64_t typeTag, const std::function<View(Context&)>& body,
                          detail::Elements& out, const std::shared_ptr<const Node>& self) override {
        std::uint64_t id = detail::mixIdentity(scope.identity, typeTag);
        if (reuse && keep(id, scope, out, self)) return;
        // Entries of an unordered map stay where they are while others are added.
        Evaluation& ev = evaluations[id];
        ev.twice = ev.pass == pass;
        ev.parent = current();
        ev.pass = pass;
        ev.node = self;
        ev.scope = scope;
        ev.readsShared = false;
        const size_t first = out.size();
        evaluating.push_back(id);
        Context ctx(*this, id, *scope.environment);
        View v = body(ctx);
        detail::Scope inner = scope;
        inner.identity = detail::mixIdentity(id, 1); // the body's own, apart from the state's
        resolveView(v, inner, out);
        evaluating.pop_back();
        ev.made.clear();
        for (size_t k = first; k < out.size(); ++k)
            ev.made.push_back({out[k].get(), out[k]->identity, out[k]->explicitId, out[k]->stackAxis});
    }

    void indexSlots(std::unique_ptr<Element>* owner, Element* parent, size_t index) {
        Element* e = owner->get();
        if (!e) return;
        slots_[e] = {parent, index, owner};
        for (size_t k = 0; k < e->children.size(); ++k) indexSlots(&e->children[k], e, k);
    }
    const Slot* slotOf(const Element* e) {
        if (!slotsIndexed) {
            slotsIndexed = true;
            for (size_t k = 0; k < replaced.size(); ++k) indexSlots(replaced[k], nullptr, k);
        }
        auto it = slots_.find(e);
        return it == slots_.end() ? nullptr : &it->second;
    }
    void beginReplacing(std::vector<std::unique_ptr<Element>*> owners) {
        replaced = std::move(owners);
        slots_.clear();
        slotsIndexed = false;
    }

    // A component met again with the same inputs (its value, its environment) and no reason of
    // its own to run: what it made last time moves into `out`, unevaluated. The old tree keeps an
    // empty element in its place until it goes.
    bool keep(std::uint64_t id, const detail::Scope& scope, detail::Elements& out,
              const std::shared_ptr<const Node>& self) {
        auto found = evaluations.find(id);
        if (found == evaluations.end()) return false;
        Evaluation& ev = found->second;
        if (ev.pass == pass || ev.twice || !ev.node || ev.made.empty() || mustRun.contains(id)) return false;
        if (ev.scope.stackAxis != scope.stackAxis || !self->sameComponent(*ev.node)) return false;
        if (ev.scope.environment != scope.environment &&
            !(ev.scope.environment && scope.environment && *ev.scope.environment == *scope.environment))
            return false;
        // One inside that must run and made these very elements could not take their place alone.
        if (!mustRunMadeKnown) {
            mustRunMadeKnown = true;
            for (std::uint64_t other : mustRun)
                if (auto it = evaluations.find(other); it != evaluations.end())
                    for (const auto& m : it->second.made) mustRunMade.insert(m.element);
        }
        for (const auto& m : ev.made)
            if (mustRunMade.contains(m.element)) return false;
        for (const auto& m : ev.made) {
            const Slot* slot = slotOf(m.element);
            if (!slot || slot->owner->get() != m.element) return false;
        }
        for (const auto& m : ev.made) {
            std::unique_ptr<Element>& owner = *slotOf(m.element)->owner;
            std::unique_ptr<Element> e = std::move(owner);
            owner = std::make_unique<Element>();
            e->explicitId = m.explicitId;
            e->stackAxis = m.stackAxis;
            if (draws != drawsAtUpdate) settleImplicitAnimations(*e);
            out.push_back(std::move(e));
        }
        ev.parent = current();
        ev.pass = pass;
        ev.keptPass = pass;
        ev.node = self;
        ev.scope = scope;
        kept.push_back(id);
        return true;
    }

    // The kept evaluation that `id` sits in with nothing between them run again in this pass, or 0.
    std::uint64_t keptAbove(std::uint64_t id) const {
        auto it = evaluations.find(id);
        for (std::uint64_t p = it == evaluations.end() ? 0 : it->second.parent; p != 0;) {
            auto q = evaluations.find(p);
            if (q == evaluations.end()) return 0;
            if (q->second.keptPass == pass) return p;
            if (q->second.pass == pass) return 0;
            p = q->second.parent;
        }
        return 0;
    }

    // Runs the evaluations that must run but sit inside what was kept, each alone where its
    // elements are, outermost first (what runs may keep more). False when one cannot.
    bool runInsideKept() {
        while (!kept.empty()) {
            std::vector<std::pair<size_t, std::uint64_t>> due; // (depth, evaluation)
            for (std::uint64_t id : mustRun) {
                auto it = evaluations.find(id);
                if (it == evaluations.end() || it->second.pass == pass || !keptAbove(id)) continue;
                size_t depth = 0;
                for (std::uint64_t p = it->second.parent; p != 0; ++depth) {
                    auto q = evaluations.find(p);
                    p = q == evaluations.end() ? 0 : q->second.parent;
                }
                due.emplace_back(depth, id);
            }
            if (due.empty()) return true;
            std::sort(due.begin(), due.end());
            kept.clear();
            for (const auto& [depth, id] : due) {
                Evaluation& ev = evaluations.at(id);
                const std::uint64_t around = keptAbove(id);
                if (ev.pass == pass || !around) continue; // it ran, or went, with one around it
                if (!ev.node || ev.made.empty() || ev.twice) return false;
                const std::vector<Evaluation::Made> old = ev.made;
                const Slot* first = slotOf(old.front().element);
                if (!first || !first->parent) return false;
                Element* parent = first->parent;
                const size_t at = first->index;
                if (at + old.size() > parent->children.size()) return false;
                for (size_t k = 0; k < old.size(); ++k)
                    if (parent->children[at + k].get() != old[k].element) return false;
                const std::shared_ptr<const Node> node = ev.node;
                const detail::Scope scope = ev.scope;
                detail::Elements out;
                evaluating.push_back(ev.parent);
                node->resolve(*this, scope, out, node);
                evaluating.pop_back();
                if (out.size() != old.size() || !takeOverFrom(old, out)) return false;
                for (size_t k = 0; k < out.size(); ++k) parent->children[at + k] = std::move(out[k]);
                // The containers around it, up to the top of what was kept, measure their content anew.
                const auto& tops = evaluations.at(around).made;
                for (Element* e = parent; e;) {
                    e->forgetMeasures();
                    if (std::any_of(tops.begin(), tops.end(), [e](const auto& m) { return m.element == e; })) break;
                    const Slot* slot = slotOf(e);
                    e = slot ? slot->parent : nullptr;
                }
            }
        }
        return true;
    }

    // What the pass must run whatever its inputs: the components whose state changed, those that
    // read a shared model when that changed, and those whose places focus left or reached.
    void beginPass(const std::vector<std::uint64_t>& owners, bool sharedChanged) {
        mustRun.clear();
        mustRunMade.clear();
        mustRunMadeKnown = false;
        kept.clear();
        mustRun.insert(owners.begin(), owners.end());
        if (sharedChanged)
            for (const auto& [id, ev] : evaluations)
                if (ev.readsShared) mustRun.insert(id);
        const std::optional<std::uint64_t> focus = detail::focusedPlace();
        if (focus != lastFocus)
            for (const auto& place : {lastFocus, focus})
                if (place)
                    if (auto it = placeOwners.find(*place); it != placeOwners.end()) mustRun.insert(it->second);
        lastFocus = focus;
    }
    void endPass() {
        reuse = false;
        mustRun.clear();
        mustRunMade.clear();
        mustRunMadeKnown = false;
        kept.clear();
        replaced.clear();
        slots_.clear();
        slotsIndexed = false;
    }
    std::shared_ptr<const void> exchangeChangeValue(std::uint64_t id, std::shared_ptr<const void> value) override {
        Record& r = touch(id);
        std::swap(r.changeValue, value);
        return value;
    }
    std::shared_ptr<const void> exchangeDrawnValue(std::uint64_t id, std::shared_ptr<const void> value) override {
        Record& r = touch(id);
        // The first exchange since the last draw: what the record holds is what was drawn.
        if (r.drawnAfter != draws) {
            r.drawnValue = r.changeValue;
            r.drawnAfter = draws;
        }
        r.changeValue = std::move(value);
        return r.drawnValue;
    }
    void schedule(std::function<void()> action) override { scheduled.push_back(std::move(action)); }
    void lifecycle(std::uint64_t id, std::function<void()> appear, std::function<void()> disappear) override {
        bool isNew = records.find(id) == records.end();
        Record& r = touch(id);
        if (disappear) r.onDisappear = std::move(disappear);
        if (isNew && appear)
            scheduled.push_back([this, run = std::move(appear)] {
                struct Appearing {
                    bool& flag;
                    bool outer = std::exchange(flag, true);
                    ~Appearing() { flag = outer; }
                } scope{appearing};
                run();
            });
    }
    std::vector<std::shared_ptr<detail::SlotBase>>& slots(std::uint64_t id) override { return touch(id).slots; }
    detail::SlotHost invalidation() override { return {inval, current()}; }
    void adoptContent(std::uint64_t id) override {
        Evaluation& ev = evaluations[id];
        ev.parent = current();
        ev.pass = pass;
        ev.node = nullptr;
        ev.made.clear();
    }
    void enterContent(std::uint64_t id) override {
        evaluations[id].pass = pass;
        evaluating.push_back(id);
    }
    void leaveContent() override {
        if (!evaluating.empty()) evaluating.pop_back();
    }
    void readEnvironmentEntry(std::uint64_t id) override {
        if (auto it = evaluations.find(id); it != evaluations.end()) it->second.readsShared = true;
    }
    void inputPlace(std::uint64_t identity) override {
        if (const std::uint64_t owner = current()) placeOwners[identity] = owner;
    }

    struct Active {
        // Another host may be mid-update (a body that drives a nested host): restore it after.
        detail::Resolver* previous = detail::activeResolver();
        explicit Active(detail::Resolver* r) { detail::setActiveResolver(r); }
        ~Active() { detail::setActiveResolver(previous); }
    };

    void layout() {
        if (!root) return;
        Size s = root->measure(size);
        root->place(Rect((size.width - s.width) / 2, (size.height - s.height) / 2, s.width, s.height), size);
    }

    // The whole tree resolved anew, keeping what components with unchanged inputs made when
    // `mayKeep` (the evaluations `owners` and, after a change of what the environment shares, those
    // that read it run all the same). Actions scheduled by a partial pass given up on are kept.
    void rebuild(const std::vector<std::uint64_t>& owners, bool mayKeep) {
        ++pass;
        Active active(this);
        evaluating.clear();
        reuse = mayKeep && root != nullptr;
        beginPass(owners, reuse);
        beginReplacing({&root});
        detail::Scope scope{kRootIdentity, environment, std::nullopt};
        detail::Elements out;
        resolveView(rootView, scope, out);
        if (!runInsideKept()) {
            // The old tree lent some of its parts and cannot be used again: everything runs.
            endPass();
            for (auto& [id, ev] : evaluations) ev.made.clear();
            return rebuild(owners, false);
        }
        endPass();
        root = detail::single(std::move(out), scope, true);
        layout();
        // Identities not met in this pass have gone, unless kept with what holds them: their state
        // goes with them.
        std::vector<std::uint64_t> gone;
        for (const auto& [id, ev] : evaluations)
            if (ev.pass != pass && !keptAround(ev.parent)) gone.push_back(id);
        std::unordered_set<std::uint64_t> goneRecords;
        for (const auto& [id, r] : records)
            if (r.pass != pass && !keptAround(r.owner)) goneRecords.insert(id);
        for (std::uint64_t id : gone) evaluations.erase(id);
        forgetPlacesOfGone();
        finish([](const Record&) { return true; }, &goneRecords);
    }

    void forgetPlacesOfGone() {
        std::erase_if(placeOwners, [this](const auto& e) { return !evaluations.contains(e.second); });
    }

    // The elements of a component evaluated again take over from those it made before what the
    // parent set on them; false when their places cannot be kept (a wrapping modifier took another
    // priority from an element as it resolved).
    static bool takeOverFrom(const std::vector<Evaluation::Made>& old, const detail::Elements& out) {
        for (size_t k = 0; k < old.size(); ++k) {
            Element& before = *old[k].element;
            Element& now = *out[k];
            if (now.priority != before.priority) return false;
            now.stackAxis = before.stackAxis;
            if (before.explicitId != old[k].explicitId) now.explicitId = before.explicitId;
        }
        return true;
    }

    enum class Around { kept, repeated, neither };

    // What the nearest of `owner`'s enclosing evaluations did in this pass: kept what it had, ran
    // again (and so met anew all it still has), or neither.
    Around nearestAround(std::uint64_t owner) const {
        for (std::uint64_t id = owner; id != 0;) {
            auto it = evaluations.find(id);
            if (it == evaluations.end()) return Around::neither;
            if (it->second.keptPass == pass) return Around::kept;
            if (it->second.pass == pass) return Around::repeated;
            id = it->second.parent;
        }
        return Around::neither;
    }

    // Whether `owner` sits in what an evaluation of this pass kept, with nothing between run again.
    bool keptAround(std::uint64_t owner) const { return nearestAround(owner) == Around::kept; }

    // Whether anything that `owner` was met in ran again in this pass (and so met anew all it still has).
    bool repeatedAround(std::uint64_t owner) const { return nearestAround(owner) == Around::repeated; }

    // Evaluates again only the components whose state changed, each in the scope it had, and puts
    // what they make where their elements were; the rest of the tree is kept as it is (what is
    // inside a component that did not run again cannot have changed: its inputs are the same
    // node, its environment and state the same). Then the tree is laid out again, reusing the
    // measures of what was kept. False when the change cannot be kept to those places (the
    // caller rebuilds everything).
    bool rebuildPart(const std::vector<std::uint64_t>& owners) {
        if (!root) return false;
        std::unordered_set<std::uint64_t> wanted;
        for (std::uint64_t id : owners) {
            auto it = evaluations.find(id);
            if (it == evaluations.end()) continue; // state of a component that has gone shows nowhere
            if (!it->second.node || it->second.made.empty() || it->second.twice) return false;
            wanted.insert(id);
        }
        // One that runs inside another that runs again runs with it.
        std::vector<std::uint64_t> targets;
        for (std::uint64_t id : wanted) {
            bool inside = false;
            for (std::uint64_t p = evaluations.at(id).parent; p != 0 && !inside;) {
                inside = wanted.contains(p);
                auto it = evaluations.find(p);
                p = it == evaluations.end() ? 0 : it->second.parent;
            }
            if (!inside) targets.push_back(id);
        }
        if (targets.empty()) return true;
        ++pass;
        Active active(this);
        evaluating.clear();
        if (draws != drawsAtUpdate) settleImplicitAnimations(*root);
        beginPass(std::vector<std::uint64_t>(wanted.begin(), wanted.end()), false);
        reuse = true;
        struct Ending {
            Impl& impl;
            ~Ending() { impl.endPass(); }
        } ending{*this};
        std::vector<Element*> path;
        for (std::uint64_t id : targets) {
            auto found = evaluations.find(id);
            if (found == evaluations.end() || found->second.pass == pass) continue;
            Evaluation& ev = found->second;
            // Where its elements are: side by side in one parent, or the root.
            const std::vector<Evaluation::Made> old = ev.made;
            path.clear();
            if (!pathTo(root.get(), old.front().element, path) || path.back()->identity != old.front().identity)
                return false;
            Element* parent = path.size() > 1 ? path[path.size() - 2] : nullptr;
            size_t at = 0;
            if (!parent) {
                if (old.size() != 1) return false;
            } else {
                while (at < parent->children.size() && parent->children[at].get() != old.front().element) ++at;
                if (at + old.size() > parent->children.size()) return false;
                for (size_t k = 0; k < old.size(); ++k)
                    if (parent->children[at + k].get() != old[k].element) return false;
            }
            const std::shared_ptr<const Node> node = ev.node;
            const detail::Scope scope = ev.scope;
            std::vector<std::unique_ptr<Element>*> places;
            if (!parent)
                places.push_back(&root);
            else
                for (size_t k = 0; k < old.size(); ++k) places.push_back(&parent->children[at + k]);
            beginReplacing(std::move(places));
            detail::Elements out;
            evaluating.push_back(ev.parent);
            node->resolve(*this, scope, out, node);
            evaluating.pop_back();
            if (out.size() != old.size() || !runInsideKept() || !takeOverFrom(old, out)) return false;
            if (!parent) {
                root = std::move(out.front());
            } else {
                for (size_t k = 0; k < out.size(); ++k) parent->children[at + k] = std::move(out[k]);
                // The containers around it measure their content anew.
                for (size_t k = 0; k + 1 < path.size(); ++k) path[k]->forgetMeasures();
            }
        }
        endPass(); // what layout resolves (a geometry reader's content) is evaluated, not kept
        layout();
        std::vector<std::uint64_t> goneEvaluations;
        for (const auto& [id, ev] : evaluations)
            if (ev.pass != pass && repeatedAround(ev.parent)) goneEvaluations.push_back(id);
        std::unordered_set<std::uint64_t> goneRecords;
        for (const auto& [id, r] : records)
            if (r.pass != pass && repeatedAround(r.owner)) goneRecords.insert(id);
        for (std::uint64_t id : goneEvaluations) evaluations.erase(id);
        forgetPlacesOfGone();
        finish([&goneRecords](const Record&) { return true; }, &goneRecords);
        return true;
    }

    // Drops the records that have gone (all those `gone` accepts, or only those listed) and runs
    // their disappear actions, then the actions the pass scheduled.
    template <class Gone>
    void finish(Gone gone, const std::unordered_set<std::uint64_t>* only = nullptr) {
        std::vector<std::function<void()>> leaving;
        for (auto it = records.begin(); it != records.end();) {
            if ((!only || only->contains(it->first)) && gone(it->second)) {
                if (it->second.onDisappear) leaving.push_back(std::move(it->second.onDisappear));
                it = records.erase(it);
            } else {
                ++it;
            }
        }
        drawsAtUpdate = draws;
        auto actions = std::move(scheduled);
        scheduled.clear();
        for (auto& f : leaving) f();
        for (auto& f : actions) f();
    }
};

ViewHost::ViewHost(View root, Environment environment) : impl_(std::make_unique<Impl>()) {
    impl_->rootView = std::move(root);
    impl_->environment = std::make_shared<const Environment>(std::move(environment));
    impl_->inval->invalidate();
}

ViewHost::~ViewHost() = default;

void ViewHost::setRoot(View root) {
    impl_->rootView = std::move(root);
    invalidate();
}
void ViewHost::setEnvironment(Environment environment) {
    impl_->environment = std::make_shared<const Environment>(std::move(environment));
    invalidate();
}
const Environment& ViewHost::environment() const { return *impl_->environment; }
void ViewHost::setSize(Size size) {
    if (size == impl_->size) return;
    impl_->size = size;
    invalidate();
}
Size ViewHost::size() const { return impl_->size; }

bool ViewHost::update() {
    detail::Invalidation& inval = *impl_->inval;
    if (!inval.dirty) return false;
    impl_->holdRounds = false;
    for (int round = 0; round < kMaxRounds && inval.dirty && !impl_->holdRounds; ++round) {
        inval.dirty = false;
        const bool everything = std::exchange(inval.everything, false);
        const std::vector<std::uint64_t> owners = std::exchange(inval.owners, {});
        if (everything)
            impl_->rebuild(owners, true);
        else if (!impl_->rebuildPart(owners))
            impl_->rebuild(owners, false);
    }
    impl_->holdRounds = false;
    return true;
}

void ViewHost::holdRemainingRounds() {
    // What a view sets as it appears is part of its first frame: nothing of it was shown yet.
    if (!impl_->appearing) impl_->holdRounds = true;
}
void ViewHost::invalidate() { impl_->inval->invalidate(); }
bool ViewHost::needsUpdate() const { return impl_->inval->dirty; }
void ViewHost::setOnInvalidate(std::function<void()> callback) { impl_->inval->onInvalidate = std::move(callback); }
const Element* ViewHost::root() const { return impl_->root.get(); }
Element* ViewHost::root() { return impl_->root.get(); }

DisplayList ViewHost::displayList() const {
    ++impl_->draws;
    DisplayList list;
    if (impl_->root) impl_->root->draw(list);
    return list;
}

void ViewHost::setScrollOffset(const Element& scrollView, double offset) {
    auto it = impl_->records.find(scrollView.identity);
    if (it == impl_->records.end() || it->second.slots.empty()) return;
    if (auto slot = std::dynamic_pointer_cast<detail::Slot<double>>(it->second.slots[0])) slot->assign(offset);
}

namespace {

// The scroll views under `at`, outermost first. What a scroll view clips away is not under the pointer.
void scrollViewsAt(Element& e, Point at, std::optional<std::uint64_t> within, bool inside, std::vector<Element*>& out) {
    inside = inside || (within && e.identity == *within);
    if (e.kind == ViewKind::scroll) {
        if (!e.frame.contains(at)) return;
        if (inside) out.push_back(&e);
    }
    for (auto& c : e.children) scrollViewsAt(*c, at, within, inside, out);
}

} // namespace

bool ViewHost::scroll(Point at, Point delta, std::optional<std::uint64_t> within) {
    if (!impl_->root) return false;
    std::vector<Element*> chain;
    scrollViewsAt(*impl_->root, at, within, !within.has_value(), chain);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (detail::scrollBy(**it, delta)) return true;
    return false;
}

size_t ViewHost::recordCount() const { return impl_->records.size(); }

} // namespace ui
