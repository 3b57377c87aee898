#pragma once
// The blocks screen (BlocksView.hpp) and the rule editor the main window presents
// (RuleEditorSheet.hpp).

#include "Corve/blocks/BlocksView.hpp"
#include "Corve/blocks/RuleEditorSheet.hpp"
#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"

#include <functional>

namespace corve {} // namespace corve
