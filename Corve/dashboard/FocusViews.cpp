#include "Corve/dashboard/FocusViews.hpp"

#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/PlainScreen.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

namespace corve {

ui::View FocusStartView::body(ui::Context&) const { return plainScreen("Focus"); }

ui::View FocusRunningView::body(ui::Context& ctx) const {
    Navigator* nav = ctx.env<NavigatorKey>();
    return ui::VStack(ui::HorizontalAlignment::center, 16.0,
                      {plainScreen("Focus", rule.name), ui::Button(ui::Text(std::string("Back")), [nav] {
                           if (!nav) return;
                           nav->setShowsSession(false);
                           nav->setScreen(Screen::today);
                       })});
}

ui::View SessionCompleteView::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    return ui::VStack(ui::HorizontalAlignment::center, 16.0,
                      {plainScreen("Session complete"), ui::Button(ui::Text(std::string("Done")), [model] {
                           if (model) model->setCompleted(std::nullopt);
                       })});
}

} // namespace corve
