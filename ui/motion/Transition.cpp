/*
 * Folds a phase's steps into one effect, starting from the identity look: offsets add, scales
 * multiply, and the last scale's anchor wins.
 */
#include "ui/motion/Transition.hpp"

namespace ui {

TransitionEffect Transition::effect(Phase phase, const Rect& frame, const Rect& container) const {
    TransitionEffect e;
    for (const auto& step : steps(phase)) {
        if (std::holds_alternative<Opacity>(step)) {
            e.opacity = 0;
        } else if (const auto* m = std::get_if<Move>(&step)) {
            switch (m->edge) {
            // Distances place the frame just outside the edge: with the container at y 0 to 100
            // and the frame at 20 to 60, top adds -60 and bottom adds 80.
            case MoveEdge::top: e.offset.y += container.minY() - frame.maxY(); break;
            case MoveEdge::bottom: e.offset.y += container.maxY() - frame.minY(); break;
            case MoveEdge::leading: e.offset.x += container.minX() - frame.maxX(); break;
            case MoveEdge::trailing: e.offset.x += container.maxX() - frame.minX(); break;
            }
        } else if (const auto* o = std::get_if<Offset>(&step)) {
            e.offset += o->by;
        } else if (const auto* s = std::get_if<Scale>(&step)) {
            e.scale *= s->scale;
            e.anchor = s->anchor;
        }
    }
    return e;
}

} // namespace ui
