#pragma once
// The design gallery's sheets: each a page of one part of the design set (the text roles, the
// palette), drawn on the palette's background with a margin, in either colour scheme.

#include "ui/draw/Paint.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corve::gallery {

struct Sheet {
    std::string name;
    std::function<ui::View()> content;
    double width = 760; // the content's width in points
    double margin = 24; // around the content
};

// Every sheet, in the order a full run renders them.
const std::vector<Sheet>& sheets();
const Sheet* findSheet(std::string_view name);

// The sheet's content in `scheme`, on CorveColors.bg with the sheet's margin.
ui::View sheetPage(const Sheet& sheet, ui::ColorScheme scheme);
// The page at its own size, `scale` pixels per point.
ui::Bitmap renderSheet(const Sheet& sheet, ui::ColorScheme scheme, double scale = 1);

} // namespace corve::gallery
