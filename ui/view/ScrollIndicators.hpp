#pragma once
// Scroll views that scroll as any other but draw no scroll indicator, for screens whose design
// shows none.

#include "ui/view/Views.hpp"

namespace ui {

enum class ScrollIndicators : std::uint8_t { visible, hidden };

View ScrollView(View content, Axis axis, ScrollIndicators indicators);
View ScrollView(View content, Axis axis, Binding<double> offset, ScrollIndicators indicators);

} // namespace ui
