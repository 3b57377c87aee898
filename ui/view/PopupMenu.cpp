/*
 * Opens a card of menu items from a button and runs the chosen one. The button records its frame
 * during layout; pressing it hands that frame and the items to the presenter found in the
 * environment or, without one, sets the button's own open flag. Both ways end in openMenuOverlay,
 * which stacks a click catcher and the card and handles the keys. The highlight is state of
 * whichever view draws the menu, shared by pointer and keyboard and set afresh at each opening.
 */
#include "ui/view/PopupMenu.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <memory>

namespace {
ui::StrokeStyle lineWidth(double width) {
    ui::StrokeStyle style;
    style.width = width;
    return style;
}
} // namespace

namespace ui {

namespace {

// The space between control and card, whether the card opens below or above.
constexpr double kGap = 4;
// Row height, card padding and divider padding feed both menuCard and menuCardHeight, so a size
// changed in the card's layout without these constants would put the computed height out of step.
constexpr double kRowHeight = 24;
constexpr double kCornerRadius = 8;
constexpr double kCardPadding = 5;
constexpr double kDividerPadding = 4;

// A snapshot taken when the menu opens: later changes to the button's items or frame do not reach
// a menu the layer is already showing.
struct OpenMenu {
    Rect anchor; // the control's frame in the host's coordinates
    std::vector<MenuItem> items;
};

// Handed down by pointer, so a button deep in the content can open a menu in the layer's state
// without knowing the layer.
struct MenuPresenter {
    std::function<void(OpenMenu)> open;
};

struct MenuPresenterKey {
    using Value = std::shared_ptr<MenuPresenter>;
    // Null tells a button that no layer is above it, and it then draws the menu itself.
    static Value defaultValue() { return nullptr; }
};

// The first checked item wins if several are checked. With none, nothing is lit, and the first
// Down goes to the top item and the first Up to the bottom one.
std::optional<std::size_t> firstHighlight(const std::vector<MenuItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].checked && !items[i].isDivider) return i;
    return std::nullopt;
}

// The points are fractions of the frame, with y growing downwards: in the 10 by 10 mark they run
// from (1.5, 5.5) down to (4, 8) and up to (8.5, 2).
Path checkMark(const Rect& r) {
    Path p;
    p.moveTo({r.minX() + r.width() * 0.15, r.minY() + r.height() * 0.55});
    p.lineTo({r.minX() + r.width() * 0.4, r.minY() + r.height() * 0.8});
    p.lineTo({r.minX() + r.width() * 0.85, r.minY() + r.height() * 0.2});
    return p;
}

// The card's height: its rows, its dividers and its padding (as menuCard lays them out).
double menuCardHeight(const std::vector<MenuItem>& items) {
    // Three items and one divider give 10 + 3 * 24 + 9 = 91. The layer needs this number before
    // the card is laid out, to decide on which side of the control it goes.
    double height = 2 * kCardPadding;
    for (const MenuItem& item : items) height += item.isDivider ? 1 + 2 * kDividerPadding : kRowHeight;
    return height;
}

// The card of items; `choose` closes the menu and runs the item.
View menuCard(const std::vector<MenuItem>& items, Binding<std::optional<std::size_t>> highlight,
              std::function<void(std::size_t)> choose) {
    std::vector<View> rows;
    const auto lit = highlight.get();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        if (item.isDivider) {
            rows.push_back(Rectangle()
                               .fill(Style::schemed(Color::rgb(0, 0, 0, 0.1), Color::rgb(1, 1, 1, 0.12)))
                               .frame(std::nullopt, 1)
                               .padding(Edges::vertical(), kDividerPadding)
                               .id(static_cast<std::int64_t>(i)));
            // A divider gets no hover, tap or accessibility action, so it can be neither lit nor
            // chosen.
            continue;
        }
        const bool on = lit == i;
        // An unchecked item gets a clear rectangle in place of the mark, which keeps the 10 point
        // column so that all titles start at the same x.
        View mark = item.checked
                        ? PathShape(checkMark).stroke(
                              Style::schemed(Color::rgb(0, 0, 0, 0.85), Color::rgb(1, 1, 1, 0.85)), lineWidth(1.6))
                        : View(Rectangle().fill(Color::clear()));
        // The order of modifiers matters: the background comes before the outer padding, so the
        // highlight is inset by 4 on each side, while the content shape comes after it and covers
        // the full row.
        View row = HStack(VerticalAlignment::center, 6, {mark.frame(10, 10), Text(item.title).lineLimit(1), Spacer(0)})
                       .padding(Edges::horizontal(), 10)
                       .frame(FrameLimits{{}, {}, infinity, kRowHeight, kRowHeight, kRowHeight, Alignment::leading()})
                       .background(RoundedRectangle(5).fill(
                           on ? Style::schemed(Color::rgb(0, 0, 0, 0.08), Color::rgb(1, 1, 1, 0.12)) : Color::clear()))
                       .padding(Edges::horizontal(), 4)
                       .contentShape(Shape::rectangle())
                       .onHover([highlight, i](bool inside) {
                           // Leaving a row does not clear the highlight, so the arrow keys carry
                           // on from the row last pointed at.
                           if (inside) highlight.set(i);
                       })
                       .onTapGesture([choose, i] { choose(i); });
        AccessibilityInfo info;
        info.label = item.title;
        info.addTraits = item.checked ? AccessibilityTraits::button | AccessibilityTraits::selected
                                      : AccessibilityTraits(AccessibilityTraits::button);
        // The row is read as one button under its title, without its mark and text as separate
        // children.
        info.children = AccessibilityChildren::ignore;
        info.actions.push_back(
            AccessibilityAction{std::string(AccessibilityAction::defaultName), [choose, i] { choose(i); }});
        // The index serves as id, so two items with the same title stay distinct.
        rows.push_back(row.accessibility(info).id(static_cast<std::int64_t>(i)));
    }
    return VStack(HorizontalAlignment::leading, 0, std::move(rows))
        .padding(Edges::vertical(), kCardPadding)
        .fixedSize()
        .background(RoundedRectangle(kCornerRadius).fill(Style::schemed(Color::white(), Color::rgb(0.16, 0.18, 0.17))))
        .overlay(RoundedRectangle(kCornerRadius)
                     .strokeBorder(Style::schemed(Color::rgb(0, 0, 0, 0.12), Color::rgb(1, 1, 1, 0.14)), lineWidth(1)))
        .shadow(Color::rgb(0, 0, 0, 0.18), 16, 0, 6);
}

// What an open menu adds over its surroundings: a catcher that closes it on a click outside, the
// card at `at`, and the keys.
View openMenuOverlay(const std::vector<MenuItem>& items, Point at, Binding<std::optional<std::size_t>> highlight,
                     std::function<void()> close) {
    // The items are captured by value because close may release the menu that holds them, and the
    // action must still be there afterwards. Closing comes first so that an action which opens
    // another menu does not have it closed again. An item without an action just closes the menu.
    auto choose = [items, close](std::size_t i) {
        close();
        if (i < items.size() && items[i].action) items[i].action();
    };
    // The insets push the card to `at`, and the unbounded frame pins it to the top leading corner
    // of the area it is given.
    View card = menuCard(items, highlight, choose)
                    .padding(EdgeInsets{at.y, at.x, 0, 0})
                    .frame(FrameLimits{{}, {}, infinity, {}, {}, infinity, Alignment::topLeading()});
    View catcher = Rectangle().fill(Color::clear()).contentShape(Shape::rectangle()).onTapGesture(close);
    // The catcher comes first and so lies beneath the card: a click on a row reaches the row, and
    // one elsewhere closes the menu.
    return ZStack(Alignment::topLeading(), {catcher, card})
        .modal([items, highlight, close, choose](const KeyEvent& k) {
            if (k.phase != KeyEvent::Phase::down) return KeyResult::ignored;
            switch (k.key) {
            case Key::up:
            case Key::down:
                highlight.set(nextMenuHighlight(items, highlight.get(), k.key == Key::down ? 1 : -1));
                return KeyResult::handled;
            case Key::returnKey:
            case Key::keypadEnter:
            case Key::space:
                // With nothing highlighted the key is still consumed and the menu stays open.
                if (const auto i = highlight.get()) choose(*i);
                return KeyResult::handled;
            case Key::escape: close(); return KeyResult::handled;
            default: return KeyResult::handled; // nothing behind an open menu hears keys
            }
        })
        .id("popupMenu");
}

struct MenuLayer {
    View content;
    View body(Context& ctx) const {
        auto menu = ctx.state<std::shared_ptr<const OpenMenu>>(nullptr);
        auto highlight = ctx.state<std::optional<std::size_t>>(std::nullopt);
        // The frame is boxed so that layout can write through the pointer. Going through the
        // state's set instead would mark this component for a rebuild on each layout.
        auto origin = ctx.state<std::shared_ptr<Rect>>(std::make_shared<Rect>());
        auto presenter = ctx.state<std::shared_ptr<MenuPresenter>>(std::make_shared<MenuPresenter>());
        auto menuBinding = menu.binding();
        auto highlightBinding = highlight.binding();
        // The highlight's slot outlives each menu, so it is reset here; otherwise a new menu would
        // start at the row lit in the last one.
        presenter.get()->open = [menuBinding, highlightBinding](OpenMenu m) {
            highlightBinding.set(firstHighlight(m.items));
            menuBinding.set(std::make_shared<const OpenMenu>(std::move(m)));
        };
        std::shared_ptr<Rect> where = *origin;
        View base = content.environment<MenuPresenterKey>(*presenter)
                        .background(GeometryReader([where](const GeometryProxy& proxy) {
                            *where = proxy.frame;
                            return EmptyView();
                        }));
        View over;
        if (const auto& open = *menu) {
            // Both frames are in host coordinates, so the layer's origin is taken off. A control
            // with left edge 120 and bottom 60, in a layer at (20, 10), puts the card at (100,
            // 54).
            Point at{open->anchor.minX() - where->minX(), open->anchor.maxY() + kGap - where->minY()};
            // A control near the bottom of the layer opens its menu above itself when it fits there.
            const double height = menuCardHeight(open->items);
            // In a layer at y 0 of height 300, a control from 260 to 284 with a card of 91 would
            // reach 288 + 91 = 379, so the card moves up to 260 - 4 - 91 = 165. If it fits on
            // neither side it stays below.
            const double above = open->anchor.minY() - kGap - height - where->minY();
            if (at.y + height > where->height() && above >= 0) at.y = above;
            over = openMenuOverlay(open->items, at, highlightBinding, [menuBinding] { menuBinding.set(nullptr); });
        }
        return base.overlay(over, Alignment::topLeading());
    }
};

struct MenuButton {
    View label;
    std::vector<MenuItem> items;
    std::string accessibilityLabel;
    std::string accessibilityValue;
    View body(Context& ctx) const {
        auto frame = ctx.state<std::shared_ptr<Rect>>(std::make_shared<Rect>());
        auto inlineOpen = ctx.state<bool>(false);
        auto highlight = ctx.state<std::optional<std::size_t>>(std::nullopt);
        const std::shared_ptr<MenuPresenter> presenter = ctx.env<MenuPresenterKey>();
        std::shared_ptr<Rect> anchor = *frame;
        const auto entries = items;
        auto openBinding = inlineOpen.binding();
        auto highlightBinding = highlight.binding();
        // Runs at the press, so it reads the frame from the latest layout, and the presenter is
        // tested then as well.
        auto open = [presenter, anchor, entries, openBinding, highlightBinding] {
            if (presenter && presenter->open) {
                presenter->open(OpenMenu{*anchor, entries});
                return;
            }
            highlightBinding.set(firstHighlight(entries));
            openBinding.set(true);
        };
        View button = Button(label, open).background(GeometryReader([anchor](const GeometryProxy& proxy) {
            *anchor = proxy.frame;
            return EmptyView();
        }));
        AccessibilityInfo info;
        info.label = accessibilityLabel;
        if (!accessibilityValue.empty()) info.value = accessibilityValue;
        // A checked item overrides the given value; if several are checked, the last one's title
        // is read.
        for (const auto& item : items)
            if (item.checked) info.value = item.title;
        info.addTraits = AccessibilityTraits::button;
        info.expanded = *inlineOpen;
        info.children = AccessibilityChildren::ignore;
        info.actions.push_back(AccessibilityAction{std::string(AccessibilityAction::defaultName), open});
        button = button.accessibility(info);
        // Always an overlay, empty while closed, so the button keeps its identity (and its focus).
        View over;
        if (*inlineOpen) {
            // The overlay's coordinates start at the button's own corner, so no origin is
            // subtracted, and this path does not flip the card above the button.
            const Point at{0, anchor->height() + kGap};
            over =
                openMenuOverlay(entries, at, highlightBinding, [openBinding] { openBinding.set(false); }).fixedSize();
        }
        return button.overlay(over, Alignment::topLeading());
    }
};

} // namespace

std::optional<std::size_t> nextMenuHighlight(const std::vector<MenuItem>& items, std::optional<std::size_t> from,
                                             int step) {
    const auto count = static_cast<std::ptrdiff_t>(items.size());
    // With no highlight the scan starts just outside the list: at -1 going down, so index 0 is
    // tried first, or at the count going up, so the last is. The arithmetic is signed so that
    // stepping above the first item ends the loop.
    std::ptrdiff_t i = from ? static_cast<std::ptrdiff_t>(*from) : (step > 0 ? -1 : count);
    // For an item, a divider and an item, Down from 0 passes over 1 and returns 2, and Up from 2
    // returns 0. `step` must not be 0, or the scan would not advance.
    for (std::ptrdiff_t next = i + step; next >= 0 && next < count; next += step)
        if (!items[static_cast<std::size_t>(next)].isDivider) return static_cast<std::size_t>(next);
    // At an end: the highlight stays, or, with none yet, the first item that can be chosen.
    if (from && *from < items.size() && !items[*from].isDivider) return from;
    // Also catches a `from` that is out of range or on a divider, when the scan found nothing
    // further that way.
    for (std::size_t k = 0; k < items.size(); ++k)
        if (!items[k].isDivider) return k;
    return std::nullopt;
}

View PopupMenuButton(View label, std::vector<MenuItem> items, std::string accessibilityLabel,
                     std::string accessibilityValue) {
    return View(
        MenuButton{std::move(label), std::move(items), std::move(accessibilityLabel), std::move(accessibilityValue)});
}

View popupMenuLayer(View content) { return View(MenuLayer{std::move(content)}); }

} // namespace ui
