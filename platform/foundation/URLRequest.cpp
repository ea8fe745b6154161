/*
 * Sets a header by linear search, keeping the position and spelling of a field that is already
 * there.
 */
#include "platform/foundation/URLRequest.h"

#include <strings.h>

void URLRequest::setValue(const std::string& value, const std::string& field)
{
    for (auto& entry : headerFields) {
        if (strcasecmp(entry.first.c_str(), field.c_str()) == 0) {
            entry.second = value;
            return;
        }
    }
    headerFields.emplace_back(field, value);
}
