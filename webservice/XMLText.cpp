/*
 * Escapes in a single pass over the input, so entities it writes are not escaped again, while an
 * "&lt;" already in the text becomes "&amp;lt;".
 */
#include "webservice/XMLText.h"

std::string xmlEscaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '\'')
            escaped += "&#39;";
        else if (c == '"')
            escaped += "&quot;";
        else
            escaped += c;
    }
    return escaped;
}
