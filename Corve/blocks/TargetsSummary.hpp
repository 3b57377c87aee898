#pragma once
// The one- or two-sentence summary of what a block covers, shown by the targets picker and the
// block detail: "Blocking 2 apps, 1 feed and adult sites. Limiting 3 apps."

#include "kit/model/BlockTargets.hpp"

#include <string>

namespace corve {

std::string targetsSummary(const BlockTargets& targets, bool allowOnly, bool adult);

} // namespace corve
