#include "Corve/blocks/BlockScreens.hpp"

#include "Corve/shell/PlainScreen.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

namespace corve {

ui::View RuleEditorSheet::body(ui::Context&) const {
    auto close = onClose;
    return ui::VStack(ui::HorizontalAlignment::center, 16.0,
                      {plainScreen("Edit block", rule.name), ui::Button(ui::Text(std::string("Close")),
                                                                        [close] {
                                                                            if (close) close();
                                                                        })})
        .padding(40)
        .frame(480, 320);
}

} // namespace corve
