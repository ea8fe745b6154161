#pragma once

#include <memory>
#include <string>
#include <vector>

// A property list read from XML or binary data (libplist). Values are addressed by a path of
// dictionary keys from the top-level dictionary; a missing key or a value of another type reads as
// absent. Reading untrusted data fails cleanly; nothing here asserts on the input.
class PropertyList
{
public:
    PropertyList();
    ~PropertyList();
    PropertyList(const PropertyList&) = delete;
    PropertyList& operator=(const PropertyList&) = delete;

    // False, and the list empty, when the data is no property list or its top is no dictionary.
    bool parse(const std::string& data);
    bool readFile(const std::string& path);

    // Empty when absent or not a string.
    std::string getString(const std::vector<std::string>& keyPath) const;
    // False when absent or not a boolean; the value goes to `value`.
    bool getBool(const std::vector<std::string>& keyPath, bool& value) const;
    // The string elements of an array; other elements are skipped.
    std::vector<std::string> getStringArray(const std::vector<std::string>& keyPath) const;
    // The keys of a dictionary, in the list's order.
    std::vector<std::string> getKeys(const std::vector<std::string>& keyPath) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
