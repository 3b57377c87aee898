/*
 * Wraps a view so that hovering it starts a timer, and the timer's end sets the state that adds a
 * text tag over the view's top trailing corner. Setting that state is what makes the body run
 * again with the tag. The text also goes into the accessibility hint, whether or not the tag is
 * showing.
 */
#include "ui/view/HoverHelp.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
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

struct HoverHelpView {
    View content;
    std::string text;
    View body(Context& ctx) const {
        auto shown = ctx.state<bool>(false);
        auto timer = ctx.state<std::shared_ptr<platform::TimerHandle>>(std::make_shared<platform::TimerHandle>());
        platform::Platform* platform = ctx.env<PlatformKey>();
        auto shownBinding = shown.binding();
        // The hover handler keeps the pointer, not the handle, so that a handler from a later body
        // run cancels the timer an earlier one started.
        std::shared_ptr<platform::TimerHandle> pending = *timer;
        AccessibilityInfo info;
        if (!text.empty()) info.hint = text;
        View v = content
                     .onHover([platform, shownBinding, pending](bool inside) {
                         // Entering and leaving both cancel first: a pointer that leaves after 0.3
                         // seconds gets no tag, and coming back waits the full delay again.
                         pending->cancel();
                         if (!inside) {
                             shownBinding.set(false);
                             return;
                         }
                         // Without a run loop the tag shows at once.
                         if (!platform) {
                             shownBinding.set(true);
                             return;
                         }
                         *pending =
                             platform->runLoop.postAfter(kHoverHelpDelay, [shownBinding] { shownBinding.set(true); });
                     })
                     .accessibility(info);
        // The overlay is always there, empty while hidden, so the hovered place keeps its identity.
        View tag;
        // The tag takes no hits itself, so that it does not take the pointer from the view it
        // describes.
        if (*shown && !text.empty()) {
            tag = Text(text)
                      .lineLimit(1)
                      .font(Font::system(12))
                      .padding(EdgeInsets{3, 7, 3, 7})
                      .background(RoundedRectangle(5).fill(
                          Style::schemed(Color::rgb(0.97, 0.97, 0.97), Color::rgb(0.2, 0.22, 0.21))))
                      .overlay(RoundedRectangle(5).strokeBorder(
                          Style::schemed(Color::rgb(0, 0, 0, 0.15), Color::rgb(1, 1, 1, 0.15)), lineWidth(1)))
                      .fixedSize()
                      .allowsHitTesting(false)
                      .offset(0, -26)
                      .id("hoverHelp");
        }
        return v.overlay(tag, Alignment::topTrailing());
    }
};

} // namespace

View hoverHelp(View content, std::string text) { return View(HoverHelpView{std::move(content), std::move(text)}); }

} // namespace ui
