#pragma once
// View-local state and bindings. State lives with the identity of the component that asked
// for it and is dropped when that identity leaves the tree; setting it schedules a rebuild of
// that component's subtree.

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace ui {

namespace detail {

// Shared by a host and every state slot it made. A slot marks the component that owns it for
// re-evaluation (its subtree alone); a change with no owner marks the whole tree.
struct Invalidation {
    bool dirty = false;
    bool everything = false;
    // Identities of components whose state changed; kept under `everything` too, since a component
    // whose inputs are unchanged is evaluated again only for a reason of its own.
    std::vector<std::uint64_t> owners;
    std::function<void()> onInvalidate;
    void invalidate() {
        everything = true;
        mark();
    }
    void invalidate(std::uint64_t owner) {
        if (owner == 0) return invalidate();
        owners.push_back(owner);
        mark();
    }

private:
    void mark() {
        dirty = true;
        if (onInvalidate) onInvalidate();
    }
};

// Where a slot reports its changes: its host, and the identity of the component it belongs to
// (0: none, a change rebuilds everything).
struct SlotHost {
    std::weak_ptr<Invalidation> host;
    std::uint64_t owner = 0;
};

struct SlotBase {
    virtual ~SlotBase() = default;
};

template <class T>
struct Slot : SlotBase {
    T value;
    SlotHost host;
    Slot(T v, SlotHost h) : value(std::move(v)), host(std::move(h)) {}
    void assign(T v) {
        if constexpr (std::equality_comparable<T>) {
            if (value == v) return;
        }
        value = std::move(v);
        if (auto h = host.host.lock()) h->invalidate(host.owner);
    }
};

} // namespace detail

// Reads and writes a value owned elsewhere.
template <class T>
class Binding {
public:
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}
    // A binding that always reads `value` and ignores writes.
    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }

    T get() const { return get_(); }
    T operator*() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }
    // A binding to one member of the value.
    template <class U, class V = T>
    requires std::is_class_v<V> Binding<U> member(U V::*field)
    const {
        auto self = *this;
        return Binding<U>([self, field] { return self.get().*field; },
                          [self, field](U v) {
                              T whole = self.get();
                              whole.*field = std::move(v);
                              self.set(std::move(whole));
                          });
    }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

// A handle to one slot of view-local state. Valid after its identity has gone (writes are
// then kept by the orphaned slot and change nothing on screen).
template <class T>
class State {
public:
    explicit State(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}
    const T& get() const { return slot_->value; }
    const T& operator*() const { return slot_->value; }
    const T* operator->() const { return &slot_->value; }
    void set(T value) const { slot_->assign(std::move(value)); }
    Binding<T> binding() const {
        auto slot = slot_;
        return Binding<T>([slot] { return slot->value; }, [slot](T v) { slot->assign(std::move(v)); });
    }

private:
    std::shared_ptr<detail::Slot<T>> slot_;
};

} // namespace ui
