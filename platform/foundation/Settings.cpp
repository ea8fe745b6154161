/*
 * Looks a name up in a fixed table of build values and lets the environment override an entry that
 * is found there.
 */
#include "platform/foundation/Settings.h"

#include <cstdlib>
#include <cstring>

namespace {

struct BuildSetting
{
    const char* name;
    const char* value;
};

const BuildSetting buildSettings[] = {
    {"OV_METADATA_HOST", OV_METADATA_HOST},
    {"OV_WEBSITE", OV_WEBSITE},
    {"OV_UPDATE_HOST", OV_UPDATE_HOST},
};

} // namespace

std::string applicationSetting(const char* name)
{
    if (name == nullptr)
        return "";
    for (const BuildSetting& setting : buildSettings) {
        if (std::strcmp(setting.name, name) != 0)
            continue;
        // The environment is asked only after the name matched, so other variables cannot be read
        // through this function.
        const char* overridden = std::getenv(name);
        if (overridden != nullptr && overridden[0] != '\0')
            return overridden;
        return setting.value;
    }
    return "";
}
