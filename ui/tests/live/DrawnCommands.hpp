#pragma once
// Reading a drawn frame in tests: the first layer, and the first fill inside the layers.

#include "ui/draw/DisplayList.hpp"

#include <variant>

namespace ui::testing {

inline const Layer* firstLayer(const DisplayList& list) {
    for (const auto& c : list.commands)
        if (const auto* l = std::get_if<Layer>(&c.variant())) return l;
    return nullptr;
}

inline const FillPath* firstFill(const DisplayList& list) {
    for (const auto& c : list.commands) {
        if (const auto* f = std::get_if<FillPath>(&c.variant())) return f;
        if (const auto* l = std::get_if<Layer>(&c.variant()))
            if (const auto* f = firstFill(l->content)) return f;
    }
    return nullptr;
}

} // namespace ui::testing
