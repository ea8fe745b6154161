/*
 * Wraps a libplist tree behind plain C++ types. Loading replaces the whole tree, and the getters
 * walk it by key path, check the node's type before reading and copy the result out, so nothing
 * returned points into the tree. A failed load leaves no tree, and the getters then report absence
 * rather than older values.
 */
#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

struct PropertyList::Impl
{
    // Owned here and freed by clear; null while the list is empty, otherwise a dictionary, since
    // parse accepts no other top.
    plist_t root = nullptr;

    void clear()
    {
        if (root != nullptr)
            plist_free(root);
        root = nullptr;
    }

    // An empty path gives the root itself, so getKeys({}) lists the top-level keys. The node
    // returned still belongs to the tree and must not be freed.
    plist_t find(const std::vector<std::string>& keyPath) const
    {
        plist_t node = root;
        for (const std::string& key : keyPath) {
            if (node == nullptr || plist_get_node_type(node) != PLIST_DICT)
                return nullptr;
            node = plist_dict_get_item(node, key.c_str());
        }
        return node;
    }
};

static std::string stringValue(plist_t node)
{
    char* text = nullptr;
    // libplist hands over an allocated copy of the text, so it is freed once the string has been
    // built.
    plist_get_string_val(node, &text);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

PropertyList::PropertyList() : impl(std::make_unique<Impl>()) {}

PropertyList::~PropertyList()
{
    impl->clear();
}

bool PropertyList::parse(const std::string& data)
{
    impl->clear();
    // libplist takes the length as 32 bits; longer data would be cut short by the cast below.
    if (data.empty() || data.size() > std::numeric_limits<uint32_t>::max())
        return false;
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &root);
    if (root == nullptr)
        return false;
    if (plist_get_node_type(root) != PLIST_DICT) {
        plist_free(root);
        return false;
    }
    impl->root = root;
    return true;
}

bool PropertyList::readFile(const std::string& path)
{
    impl->clear();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return parse(data);
}

std::string PropertyList::getString(const std::vector<std::string>& keyPath) const
{
    plist_t node = impl->find(keyPath);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return {};
    return stringValue(node);
}

bool PropertyList::getBool(const std::vector<std::string>& keyPath, bool& value) const
{
    plist_t node = impl->find(keyPath);
    if (node == nullptr || plist_get_node_type(node) != PLIST_BOOLEAN)
        return false;
    uint8_t flag = 0;
    plist_get_bool_val(node, &flag);
    value = flag != 0;
    return true;
}

std::vector<std::string> PropertyList::getStringArray(const std::vector<std::string>& keyPath) const
{
    std::vector<std::string> result;
    plist_t node = impl->find(keyPath);
    if (node == nullptr || plist_get_node_type(node) != PLIST_ARRAY)
        return result;
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(node, i);
        if (item != nullptr && plist_get_node_type(item) == PLIST_STRING)
            result.push_back(stringValue(item));
    }
    return result;
}

std::vector<std::string> PropertyList::getKeys(const std::vector<std::string>& keyPath) const
{
    std::vector<std::string> result;
    plist_t node = impl->find(keyPath);
    if (node == nullptr || plist_get_node_type(node) != PLIST_DICT)
        return result;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    if (iter == nullptr)
        return result;
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &key, &value);
        // A null key marks the end of the dictionary. Each key is an allocated copy to free, while
        // the value stays with the tree.
        if (key == nullptr)
            break;
        result.emplace_back(key);
        std::free(key);
    }
    std::free(iter);
    return result;
}
