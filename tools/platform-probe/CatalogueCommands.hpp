#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.hpp"

// The installed-application catalogue's commands of platform-probe:
//
//   apps [--repeat N]   {"apps": [{bundleID, name, categoryType, location, icon}], "medianMillis"}
//   app ID              {"location", "traits": {urlSchemes, documentTypes, category}, "icon", "webHandler"}
//   open URL ID         {"opened"}
//
// medianMillis is the median time of a full scan of the application folders (the answer's own
// scan and N more). Missing values are null; app of an identifier that is not installed answers
// {"location": null}.
//
// The exit status when the command is one of these (2 for a malformed one), else none.
std::optional<int> runCatalogueCommand(const std::vector<std::string>& args, long repeat, platform::Platform& services);
