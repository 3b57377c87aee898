#pragma once
// Transactions: the animation that state changes made inside withAnimation() carry to the
// views they affect. A change made outside any transaction, or inside withoutAnimation(),
// shows at once unless a view animates that value itself with `.animation(curve, value)`;
// withoutAnimation() switches those off too.

#include "ui/motion/Animation.hpp"
#include "ui/motion/Transition.hpp"

#include <optional>
#include <utility>

namespace ui {

struct Transaction {
    std::optional<Animation> animation;
    bool disablesAnimations = false;
    friend bool operator==(const Transaction&, const Transaction&) = default;

    // The animation for a change of a value under this transaction. `implicit` is the view's
    // own animation for that value (its `.animation(curve, value)`, when the value changed);
    // it wins over the transaction's unless animations are switched off. Under reduce motion
    // whatever remains becomes the short ease-in-out.
    std::optional<Animation> animationFor(const std::optional<Animation>& implicit, bool reduceMotion = false) const {
        if (disablesAnimations) return std::nullopt;
        std::optional<Animation> chosen = implicit ? implicit : animation;
        if (chosen && reduceMotion) chosen = Animation::reduced();
        return chosen;
    }
};

namespace detail {
Transaction& transactionSlot();

// Puts a transaction in force for its lifetime, also when the body throws.
class TransactionScope {
public:
    explicit TransactionScope(Transaction t) : saved_(std::exchange(transactionSlot(), std::move(t))) {}
    ~TransactionScope() { transactionSlot() = std::move(saved_); }
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

private:
    Transaction saved_;
};
} // namespace detail

// The transaction in force on this thread: the innermost withAnimation/withoutAnimation.
inline const Transaction& currentTransaction() { return detail::transactionSlot(); }

// Runs `body` with `transaction` in force and returns what it returns; what it throws passes on.
template <class Body>
decltype(auto) withTransaction(Transaction transaction, Body&& body) {
    detail::TransactionScope scope(std::move(transaction));
    return std::forward<Body>(body)();
}

// Changes made in `body` animate with `animation` (none: they show at once, though views'
// own animations still apply).
template <class Body>
decltype(auto) withAnimation(std::optional<Animation> animation, Body&& body) {
    Transaction t = currentTransaction();
    t.animation = std::move(animation);
    return withTransaction(std::move(t), std::forward<Body>(body));
}

template <class Body>
decltype(auto) withAnimation(Body&& body) {
    return withAnimation(Animation::spring(), std::forward<Body>(body));
}

// Changes made in `body` show at once, whatever animation views or outer transactions ask for.
template <class Body>
decltype(auto) withoutAnimation(Body&& body) {
    return withTransaction(Transaction{std::nullopt, true}, std::forward<Body>(body));
}

} // namespace ui
