#pragma once
// Two small views of the blocks screen: a block's apps and sites with their icons, names and the
// level each is kept out at (the block detail's "Apps and sites"), and the empty state with the
// button that starts the first block.

#include "Corve/shell/AppLibrary.hpp"
#include "kit/model/BlockTargets.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace corve {

// The library of the environment, else the shared one of the environment's platform; none without
// either.
AppLibrary* appLibraryOf(const ui::Context& ctx);

struct TargetLevelList {
    BlockTargets targets;

    static std::string_view levelText(const AppRule& app);
    static std::string_view levelText(const SiteRule& site);
    // A page rule's pattern as stored; else the feed preset's site, our popular-site name or the domain.
    static std::string siteName(const SiteRule& site);

    ui::View body(ui::Context& ctx) const;
};

struct EmptyBlocks {
    std::function<void()> create;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
