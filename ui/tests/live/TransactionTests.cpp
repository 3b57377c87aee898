/*
 * Checks that withAnimation and withoutAnimation change the current transaction only while their
 * body runs, and then tabulates which animation a change gets from the transaction, the view's own
 * animation and reduce motion.
 */
#include "ui/motion/Transaction.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ui;

namespace {

TEST(Transactions, NestedScopesRestoreAlsoWhenTheBodyThrows) {
    EXPECT_EQ(currentTransaction(), Transaction{});
    const auto quick = Animation::spring(0.22, 1);
    const int result = withAnimation(quick, [&] {
        EXPECT_EQ(currentTransaction().animation, quick);
        // The inner scope ends with this statement, so the next line must see the outer
        // transaction again.
        withoutAnimation([] { EXPECT_TRUE(currentTransaction().disablesAnimations); });
        EXPECT_FALSE(currentTransaction().disablesAnimations);
        return 7;
    });
    EXPECT_EQ(result, 7);
    // The lambda names int as its result because a body that only throws would be deduced as void.
    EXPECT_THROW(withAnimation(quick, []() -> int { throw std::runtime_error("refused"); }), std::runtime_error);
    EXPECT_EQ(currentTransaction(), Transaction{});

    // A reference result comes back as the same object.
    int value = 1;
    // Without the explicit int& the lambda would return a copy, and the address check below could
    // not hold.
    int& same = withAnimation(quick, [&]() -> int& { return value; });
    EXPECT_EQ(&same, &value);
}

TEST(Transactions, WhichAnimationAChangeGets) {
    const auto settle = Animation::spring(0.42, 0.92);
    const auto press = Animation::easeOut(0.12);
    struct Case {
        // Filled as animation, then disablesAnimations: {settle, true} carries an animation and
        // still yields none, even against the view's own press.
        Transaction transaction;
        std::optional<Animation> implicit;
        bool reduceMotion;
        std::optional<Animation> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt, false, std::nullopt}, // a plain change shows at once
        {{settle, false}, std::nullopt, false, settle},
        {{}, press, false, press},                    // the view's own animation
        {{settle, false}, press, false, press},       // wins over the transaction
        {{settle, true}, press, false, std::nullopt}, // switched off
        {{settle, false}, std::nullopt, true, Animation::reduced()},
        {{}, std::nullopt, true, std::nullopt}, // reduce motion adds no animation
    };
    // The index is printed on failure to tell which row broke.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].transaction.animationFor(cases[i].implicit, cases[i].reduceMotion), cases[i].expected) << i;
}

} // namespace
