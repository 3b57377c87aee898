#pragma once
// The faces the view tests set text in (DejaVu, installed with the build packages).

#include "ui/text/Font.hpp"

#include <gtest/gtest.h>

namespace ui::testing {

inline void registerTestFonts() {
    static const bool done = [] {
        auto& r = FontRegistry::shared();
        const char* dir = "/usr/share/fonts/truetype/dejavu/";
        bool ok = r.registerFile(std::string(dir) + "DejaVuSans.ttf") &&
                  r.registerFile(std::string(dir) + "DejaVuSans-Bold.ttf") &&
                  r.registerFile(std::string(dir) + "DejaVuSansMono.ttf");
        r.setSystemFamily("DejaVu Sans");
        return ok;
    }();
    ASSERT_TRUE(done) << "DejaVu fonts missing";
}

} // namespace ui::testing
