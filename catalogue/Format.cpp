/*
 * Builds a format record whose description is picked from fixed texts by its alias. The lookup
 * uses the full alias passed in, before the shortened copies are made, so cutting a long alias
 * cannot turn it into a match.
 */
#include "catalogue/Format.h"

#include "catalogue/RecordTextInternal.h"

#include <cstring>

// Compared in full and case-sensitively; any other alias ("venueaax" included) has no text.
static std::string descriptionOf(const char* alias)
{
    // strcmp must not be given a null pointer, so a missing alias ends here with an empty text.
    if (alias == nullptr)
        return {};
    if (std::strcmp(alias, "au") == 0)
        return "AU is the plugin format used by Apple's Logic as well as other Mac OS X Digital Audio "
               "Workstations that support it";
    // Both aliases share one text, which describes the two variants together.
    if (std::strcmp(alias, "aaxnative") == 0 || std::strcmp(alias, "aaxdsp") == 0)
        return "AAX Native is a plugin format for use with Avid Pro Tools version 10 and higher.\n\n"
               "AAX DSP is a plugin format compatible with Avid Pro Tools DSP-based HDX systems; All "
               "AAX DSP format plugins are also available as AAX Native versions and will be included "
               "in your bundle.";
    if (std::strcmp(alias, "vst2") == 0)
        return "VST 2 is a plugin format that can be used on Mac or Windows operating systems and in "
               "Digital Audio Workstations that support it";
    if (std::strcmp(alias, "vst3") == 0)
        return "VST 3 is a plugin format that can be used on Mac or Windows operating systems and in "
               "Digital Audio Workstations that support it";
    if (std::strcmp(alias, "netdsp") == 0)
        return "NetDSP is the plugin format used on networked DSP systems.";
    // An unknown alias is no error: the record is still built, with an empty description.
    return {};
}

Format::Format(int32_t formatId, const char* formatName, const char* alias) : id(formatId), text(descriptionOf(alias))
{
    copyCut(name, formatName);
    copyCut(key, alias);
}
