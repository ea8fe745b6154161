#include "platform/xpc/XPCWireInternal.h"

#include <glib.h>

// Null marks an unknown letter, which xpcTupleSignature turns into an empty signature.
static const char* memberSignature(char type)
{
    switch (type) {
    case 's': return "s";
    case 'x': return "x";
    case 'y': return "ay";
    case 'e': return "(sxa{ss})";
    default: return nullptr;
    }
}

// No letters give "()", which is not empty, so a method without values is not mistaken for one
// with an unknown letter.
std::string xpcTupleSignature(const std::string& types)
{
    std::string signature = "(";
    for (const char type : types) {
        const char* member = memberSignature(type);
        if (member == nullptr)
            return {};
        signature += member;
    }
    return signature + ")";
}

static GVariant* newValue(const XPCValue& value, char type)
{
    switch (type) {
    case 's':
        if (const auto* text = std::get_if<std::string>(&value)) {
            // D-Bus strings are UTF-8 without NUL; anything else cannot be sent.
            if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr))
                return nullptr;
            return g_variant_new_string(text->c_str());
        }
        return nullptr;
    case 'x':
        if (const auto* number = std::get_if<int64_t>(&value))
            return g_variant_new_int64(*number);
        return nullptr;
    case 'y':
        if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value))
            return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes->data(), bytes->size(), 1);
        return nullptr;
    case 'e':
        if (const auto* error = std::get_if<XPCError>(&value)) {
            GVariantBuilder info;
            g_variant_builder_init(&info, G_VARIANT_TYPE("a{ss}"));
            for (const auto& [key, text] : error->userInfo) {
                if (!g_utf8_validate(key.c_str(), -1, nullptr) || !g_utf8_validate(text.c_str(), -1, nullptr)) {
                    g_variant_builder_clear(&info);
                    return nullptr;
                }
                g_variant_builder_add(&info, "{ss}", key.c_str(), text.c_str());
            }
            if (!g_utf8_validate(error->domain.c_str(), -1, nullptr)) {
                g_variant_builder_clear(&info);
                return nullptr;
            }
            return g_variant_new("(sxa{ss})", error->domain.c_str(), static_cast<gint64>(error->code), &info);
        }
        return nullptr;
    default: return nullptr;
    }
}

bool xpcEncode(const std::vector<XPCValue>& values, const std::string& types, std::vector<uint8_t>& serialised)
{
    if (values.size() != types.size() || xpcTupleSignature(types).empty())
        return false;
    std::vector<GVariant*> members;
    for (size_t i = 0; i < values.size(); ++i) {
        GVariant* member = newValue(values[i], types[i]);
        if (member == nullptr) {
            for (GVariant* made : members)
                g_variant_unref(g_variant_ref_sink(made));
            return false;
        }
        members.push_back(member);
    }
    GVariant* tuple = g_variant_ref_sink(g_variant_new_tuple(members.data(), members.size()));
    serialised.resize(g_variant_get_size(tuple));
    g_variant_store(tuple, serialised.data());
    g_variant_unref(tuple);
    return true;
}

static XPCValue valueOf(GVariant* member, char type)
{
    switch (type) {
    case 's': return std::string(g_variant_get_string(member, nullptr));
    case 'x': return static_cast<int64_t>(g_variant_get_int64(member));
    case 'y': {
        gsize length = 0;
        const auto* bytes = static_cast<const uint8_t*>(g_variant_get_fixed_array(member, &length, 1));
        return std::vector<uint8_t>(bytes, bytes + length);
    }
    default: {
        XPCError error;
        const char* domain = nullptr;
        gint64 code = 0;
        GVariantIter* info = nullptr;
        g_variant_get(member, "(&sxa{ss})", &domain, &code, &info);
        error.domain = domain;
        error.code = code;
        const char* key = nullptr;
        const char* text = nullptr;
        while (g_variant_iter_next(info, "{&s&s}", &key, &text))
            error.userInfo[key] = text;
        g_variant_iter_free(info);
        return error;
    }
    }
}

bool xpcDecode(const std::vector<uint8_t>& serialised, const std::string& types, std::vector<XPCValue>& values)
{
    const std::string signature = xpcTupleSignature(types);
    if (signature.empty())
        return false;
    // Untrusted data: GLib checks every access against the type and the size.
    GBytes* bytes = g_bytes_new(serialised.data(), serialised.size());
    GVariant* tuple = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(signature.c_str()), bytes, FALSE));
    g_bytes_unref(bytes);
    values.clear();
    for (size_t i = 0; i < types.size(); ++i) {
        GVariant* member = g_variant_get_child_value(tuple, i);
        values.push_back(valueOf(member, types[i]));
        g_variant_unref(member);
    }
    g_variant_unref(tuple);
    return true;
}
