#include "Corve/blocks/BlockScreens.hpp"

#include "Corve/shell/PlainScreen.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

namespace corve {} // namespace corve
