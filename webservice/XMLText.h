#pragma once

#include <string>

// `text` with '&', '<', '>', '\'' and '"' as entities, for the text of an XML or HTML element
// (the catalogue reply, web pages, the sample plug-ins' property lists).
std::string xmlEscaped(const std::string& text);
