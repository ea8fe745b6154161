#pragma once

#include <string>

// Settings of the application: the values the build was configured with (cmake/Settings.cmake),
// each replaced by the environment variable of the same name when that is set and not empty
// (tests and the demo). Known names: "OV_METADATA_HOST", "OV_WEBSITE", "OV_UPDATE_HOST"; any
// other name reads as empty.
std::string applicationSetting(const char* name);
