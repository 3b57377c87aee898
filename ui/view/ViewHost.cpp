#include "ui/view/ViewHost.hpp"

#include "ui/view/ViewInternals.hpp"

#include <unordered_map>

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
};

constexpr std::uint64_t kRootIdentity = 0x5157;
constexpr int kMaxRounds = 8;

} // namespace

struct ViewHost::Impl final : detail::Resolver {
    View rootView;
    std::shared_ptr<const Environment> environment;
    Size size;
    std::shared_ptr<detail::Invalidation> inval = std::make_shared<detail::Invalidation>();
    std::unordered_map<std::uint64_t, Record> records;
    std::uint64_t pass = 0;
    std::uint64_t draws = 0;
    std::vector<std::function<void()>> scheduled;
    std::unique_ptr<Element> root;

    Record& touch(std::uint64_t id) {
        Record& r = records[id];
        r.pass = pass;
        return r;
    }

    void resolveView(const View& view, const detail::Scope& scope, detail::Elements& out) override {
        if (view.node()) view.node()->resolve(*this, scope, out, view.node());
    }
    void resolveComponent(const detail::Scope& scope, std::uint64_t typeTag, const std::function<View(Context&)>& body,
                          detail::Elements& out) override {
        std::uint64_t id = detail::mixIdentity(scope.identity, typeTag);
        Context ctx(*this, id, *scope.environment);
        View v = body(ctx);
        detail::Scope inner = scope;
        inner.identity = detail::mixIdentity(id, 1); // the body's own, apart from the state's
        resolveView(v, inner, out);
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
        if (isNew && appear) scheduled.push_back(std::move(appear));
    }
    std::vector<std::shared_ptr<detail::SlotBase>>& slots(std::uint64_t id) override { return touch(id).slots; }
    std::weak_ptr<detail::Invalidation> invalidation() override { return inval; }

    void rebuild() {
        ++pass;
        scheduled.clear();
        // Another host may be mid-update (a body that drives a nested host): restore it after.
        struct Active {
            detail::Resolver* previous = detail::activeResolver();
            explicit Active(detail::Resolver* r) { detail::setActiveResolver(r); }
            ~Active() { detail::setActiveResolver(previous); }
        } active(this);
        detail::Scope scope{kRootIdentity, environment, std::nullopt};
        detail::Elements out;
        resolveView(rootView, scope, out);
        root = detail::single(std::move(out), scope, true);
        if (root) {
            Size s = root->measure(size);
            root->place(Rect((size.width - s.width) / 2, (size.height - s.height) / 2, s.width, s.height), size);
        }
        // Identities not met in this pass have gone: their state goes with them.
        std::vector<std::function<void()>> gone;
        for (auto it = records.begin(); it != records.end();) {
            if (it->second.pass != pass) {
                if (it->second.onDisappear) gone.push_back(std::move(it->second.onDisappear));
                it = records.erase(it);
            } else {
                ++it;
            }
        }
        auto actions = std::move(scheduled);
        scheduled.clear();
        for (auto& f : gone) f();
        for (auto& f : actions) f();
    }
};

ViewHost::ViewHost(View root, Environment environment) : impl_(std::make_unique<Impl>()) {
    impl_->rootView = std::move(root);
    impl_->environment = std::make_shared<const Environment>(std::move(environment));
    impl_->inval->dirty = true;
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
    if (!impl_->inval->dirty) return false;
    for (int round = 0; round < kMaxRounds && impl_->inval->dirty; ++round) {
        impl_->inval->dirty = false;
        impl_->rebuild();
    }
    return true;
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

size_t ViewHost::recordCount() const { return impl_->records.size(); }

} // namespace ui
