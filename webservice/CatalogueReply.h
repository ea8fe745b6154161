#pragma once

#include <string>

class CatalogueConfig;

// The XML documents that answer the metadata request. Elements stand in the one order the
// client reads them, separated by line feeds only (the client strips those; a blank between
// two elements would hide the rest). Texts are written with XML's special characters as
// entities, which the client decodes before it parses.
class CatalogueReply
{
public:
    // The whole catalogue. `host` fills every location without a host of its own; `update` is
    // "optional" or "mandatory" for a version announcement, anything else for none; without
    // `complete` the vendor list is left out. `signature` goes into the closing element.
    static std::string catalogue(const CatalogueConfig& config, const std::string& host, const std::string& update,
                                 bool complete, const std::string& signature);
    // An error state carrying `message` for the user.
    static std::string error(const std::string& message, const std::string& signature);
};
