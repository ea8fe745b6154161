// Decoding and parsing of the catalogue reply of the metadata request.
#include "catalogue/WebInstallerData.h"

#include "catalogue/KQXMLNode.h"
#include "catalogue/KQXMLSection.h"
#include "catalogue/RecordTextInternal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace {

const char* const xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Applied one after the other in this order; "&amp;" first, so "&amp;lt;" ends as "<".
const char* const htmlReplacements[][2] = {
    {"&amp;", "&"}, {"&apos;", "'"}, {"&#39;", "'"}, {"&lt;", "<"},  {"&gt;", ">"},    {"&#32;", " "}, {"&#33;", "!"},
    {"&#35;", "#"}, {"&#36;", "$"},  {"&#37;", "%"}, {"&#38;", "&"}, {"&quot;", "\""}, {"&#40;", "("}, {"&#41;", ")"},
    {"&#42;", "*"}, {"&#43;", "+"},  {"&#44;", ","}, {"&#47;", "/"}, {"&#58;", ":"},   {"&#59;", ";"}, {"&#61;", "="},
    {"&#63;", "?"}, {"&#64;", "@"},  {"&#91;", "["}, {"&#93;", "]"},
};

// Reads the elements of one reply section in order and remembers whether a required one was
// missing anywhere.
class ReplyReader
{
public:
    // Only ever goes from true to false. parse shares one reader among all lists, so a single
    // missing required element anywhere is remembered until the end.
    bool complete = true;

    // A missing required element does not stop the reading: the caller carries on with its
    // default, and parse judges `complete` once everything has been read.
    bool read(KQXMLSection& section, const char* tag, KQXMLNode& node, bool required)
    {
        if (section.getSection(tag, &node))
            return true;
        if (required)
            complete = false;
        return false;
    }

    // The element's text, empty when missing.
    std::string text(KQXMLSection& section, const char* tag, bool required)
    {
        KQXMLNode node;
        return read(section, tag, node, required) ? std::string(node.getString()) : std::string();
    }

    int number(KQXMLSection& section, const char* tag, int missing, bool required)
    {
        KQXMLNode node;
        return read(section, tag, node, required) ? node.getInt() : missing;
    }

    // A flag counts as required at every call, so `missing` is just the value to go on with while
    // the reply is already marked incomplete.
    bool flag(KQXMLSection& section, const char* tag, bool missing)
    {
        KQXMLNode node;
        return read(section, tag, node, true) ? node.getBool() : missing;
    }
};

std::string withoutPrefix(std::string text, const std::string& prefix)
{
    // A text shorter than the prefix compares as different and is returned unchanged.
    if (text.compare(0, prefix.size(), prefix) == 0)
        text.erase(0, prefix.size());
    return text;
}

// The blank nearest to the middle (length halved, rounded down), from the second character on;
// of two equally near, the earlier one. A text without such a blank stays whole in the first line.
void splitMessage(const std::string& text, std::string& first, std::string& second)
{
    const size_t middle = text.size() / 2;
    size_t best = std::string::npos;
    size_t bestDistance = 0;
    // Starting at 1 keeps a leading blank from producing an empty first line.
    for (size_t at = text.find(' ', 1); at != std::string::npos; at = text.find(' ', at + 1)) {
        const size_t distance = at > middle ? at - middle : middle - at;
        // The strict comparison keeps the earlier of two equally near blanks. "Access denied
        // today" has 19 characters and middle 9; the blanks at 6 and 13 are 3 and 4 away, so the
        // lines are "Access" and "denied today".
        if (best == std::string::npos || distance < bestDistance) {
            best = at;
            bestDistance = distance;
        }
    }
    if (best == std::string::npos) {
        first = text;
        second.clear();
        return;
    }
    first = text.substr(0, best);
    // Skips the blank itself, which belongs to neither line.
    second = text.substr(best + 1);
}

void readLocation(ReplyReader& reader, KQXMLNode& element, std::vector<DownloadLocation>& locations)
{
    KQXMLSection section(element, "\n", xmlHeader);
    DownloadLocation location;
    // A missing id becomes -1, which updateProductList treats like no location at all when a later
    // list offers the same product.
    location.id = reader.number(section, "id", -1, true);
    copyCut(location.name, reader.text(section, "name", true));
    const std::string host = reader.text(section, "host", true);
    // Either scheme is removed, since fetchFileList passes the host and the folder to KQDownload
    // as separate arguments.
    copyCut(location.host, withoutPrefix(withoutPrefix(host, "http://"), "https://"));
    copyCut(location.folder, reader.text(section, "folder", true));
    locations.push_back(location);
}

void readProduct(ReplyReader& reader, KQXMLNode& element, std::vector<Product>& products)
{
    KQXMLSection section(element, "\n", xmlHeader);
    const int id = reader.number(section, "id", -1, true);
    const std::string name = reader.text(section, "name", true);

    std::vector<std::string> aliases;
    KQXMLNode node;
    if (reader.read(section, "subpluginlist", node, true)) {
        KQXMLSection list(node, "\n", xmlHeader);
        KQXMLNode subplugin;
        while (list.getSection("subplugin", &subplugin)) {
            KQXMLSection inner(subplugin, "\n", xmlHeader);
            KQXMLNode alias;
            if (reader.read(inner, "alias", alias, true))
                aliases.emplace_back(alias.getString());
        }
    }
    const std::string description = reader.text(section, "listdescription", false);

    std::string imageUrl;
    std::string imageHash;
    if (reader.read(section, "listimage", node, true)) {
        KQXMLSection image(node, "\n", xmlHeader);
        imageUrl = reader.text(image, "url", true);
        imageHash = reader.text(image, "hash", true);
    }
    const bool hidden = reader.flag(section, "hidden", true);
    const bool published = reader.flag(section, "published", false);
    const int vendorId = reader.number(section, "vendorId", -1, true);

    std::vector<int32_t> formatIds;
    if (reader.read(section, "formatlist", node, true)) {
        KQXMLSection list(node, "\n", xmlHeader);
        KQXMLNode format;
        bool everyFormatHadId = true;
        while (list.getSection("format", &format)) {
            KQXMLSection inner(format, "\n", xmlHeader);
            KQXMLNode formatId;
            // After the first format without an id the later ones add nothing.
            const bool hasId = reader.read(inner, "id", formatId, true);
            everyFormatHadId = everyFormatHadId && hasId;
            if (everyFormatHadId)
                formatIds.push_back(formatId.getInt());
        }
    }
    reader.text(section, "icon", true);

    Product product(id, name.c_str(), aliases.empty() ? name.c_str() : aliases.front().c_str(), hidden, published,
                    vendorId);
    product.packageBaseNames = aliases.empty() ? std::vector<std::string>{product.name} : std::move(aliases);
    if (!description.empty())
        product.text = description;
    product.imageUrl = imageUrl;
    if (imageHash != "NULL")
        product.imageHash = imageHash;
    product.formatIds = std::move(formatIds);
    products.push_back(std::move(product));
}

void readBundle(ReplyReader& reader, KQXMLNode& element, std::vector<Bundle>& bundles)
{
    KQXMLSection section(element, "\n", xmlHeader);
    const int id = reader.number(section, "id", -1, true);
    const std::string name = reader.text(section, "name", true);
    const std::string alias = reader.text(section, "alias", true);
    // Optional and not kept, so its absence has no effect on the result.
    reader.text(section, "listdescription", false);
    const std::string image = reader.text(section, "listimage", false);
    const bool hidden = reader.flag(section, "hidden", true);
    const bool published = reader.flag(section, "published", false);
    const int vendorId = reader.number(section, "vendorId", -1, true);

    std::vector<int32_t> productIds;
    KQXMLNode node;
    if (reader.read(section, "productlist", node, true)) {
        KQXMLSection list(node, "\n", xmlHeader);
        KQXMLNode product;
        while (list.getSection("product", &product)) {
            KQXMLSection inner(product, "\n", xmlHeader);
            KQXMLNode productId;
            // Asks the section directly instead of the reader, so a product entry without an id is
            // skipped without making the reply incomplete.
            if (inner.getSection("id", &productId))
                productIds.push_back(productId.getInt());
        }
    }
    reader.text(section, "icon", true);

    Bundle bundle(id, name.c_str(), alias.c_str(), hidden, published, vendorId);
    // The slash is added only to a real name; without an image the path stays as constructed.
    if (!image.empty())
        bundle.imagePath = "/" + image;
    bundle.productIds = std::move(productIds);
    bundles.push_back(std::move(bundle));
}

void readVendor(ReplyReader& reader, KQXMLNode& element, std::vector<Vendor>& vendors)
{
    KQXMLSection section(element, "\n", xmlHeader);
    const int id = reader.number(section, "id", -1, true);
    const std::string name = reader.text(section, "name", true);
    reader.text(section, "icon", true);
    vendors.emplace_back(id, name.c_str());
}

void readFormat(ReplyReader& reader, KQXMLNode& element, std::vector<Format>& formats)
{
    KQXMLSection section(element, "\n", xmlHeader);
    const int id = reader.number(section, "id", -1, true);
    const std::string name = reader.text(section, "name", true);
    const std::string alias = reader.text(section, "alias", true);
    reader.text(section, "icon", true);
    formats.emplace_back(id, name.c_str(), alias.c_str());
}

// Reads list `tag` of `data` and hands every `item` element to `readItem`.
template <typename ReadItem>
void readList(ReplyReader& reader, KQXMLSection& data, const char* tag, const char* item, bool required,
              ReadItem readItem)
{
    // A missing list adds nothing, and only a required one marks the reply incomplete. A list that
    // is present but holds no items is accepted.
    KQXMLNode node;
    if (!reader.read(data, tag, node, required))
        return;
    KQXMLSection list(node, "\n", xmlHeader);
    KQXMLNode element;
    while (list.getSection(item, &element))
        readItem(element);
}

// The result of KQWIDataHelper::replaceAll, which searches again from the start after every
// replacement, built in one pass instead of moving the rest of the text at each replacement. It
// holds for the references above: each begins with "&", holds no other "&" and becomes one
// character, so two occurrences never overlap and one that a replacement creates ends at that
// character or later; taking every occurrence as soon as its end has been copied is therefore
// taking the leftmost one each time.
void replaceReference(std::string& text, const std::string& reference, char replacement)
{
    std::string result;
    result.reserve(text.size());
    const size_t length = reference.size();
    const char last = reference.back();
    // Only a copied or replacing character equal to the reference's last one can complete it.
    for (size_t from = 0; from < text.size();) {
        size_t to = text.find(last, from);
        to = to == std::string::npos ? text.size() : to + 1;
        result.append(text, from, to - from);
        from = to;
        while (result.size() >= length && result.back() == last
               && result.compare(result.size() - length, length, reference) == 0) {
            result.resize(result.size() - length);
            result.push_back(replacement);
        }
    }
    text = std::move(result);
}

// Which entries of htmlReplacements occur in `text`, one bit each. A replacement neither removes
// another reference (each one begins with its only "&" and ends with its only ";", so two never
// overlap) nor, unless it makes "&", "#" or ";", creates one: a pass whose reference is absent
// would change nothing and is skipped.
uint32_t referencesIn(const std::string& text)
{
    static_assert(std::size(htmlReplacements) <= 32);
    // The references by their second character, and their lengths.
    struct Table
    {
        uint32_t bySecond[256] = {};
        size_t lengths[std::size(htmlReplacements)] = {};
    };
    static const Table table = [] {
        Table made;
        for (size_t i = 0; i < std::size(htmlReplacements); ++i) {
            made.bySecond[static_cast<unsigned char>(htmlReplacements[i][0][1])] |= uint32_t(1) << i;
            made.lengths[i] = std::strlen(htmlReplacements[i][0]);
        }
        return made;
    }();
    uint32_t found = 0;
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '&', static_cast<size_t>(end - at)));
        if (at == nullptr || end - at < 2)
            break;
        const size_t left = static_cast<size_t>(end - at);
        for (uint32_t candidates = table.bySecond[static_cast<unsigned char>(at[1])] & ~found; candidates != 0;
             candidates &= candidates - 1) {
            const int i = __builtin_ctz(candidates);
            if (left >= table.lengths[i] && std::memcmp(at, htmlReplacements[i][0], table.lengths[i]) == 0)
                found |= uint32_t(1) << i;
        }
    }
    return found;
}

} // namespace

bool WebInstallerData::decodeHTMLSpecialChars()
{
    try {
        std::string decoded = replyText.substr(0, replyText.find('\0'));
        uint32_t present = referencesIn(decoded);
        for (size_t i = 0; i < std::size(htmlReplacements); ++i) {
            if ((present & (uint32_t(1) << i)) == 0)
                continue;
            const char replacement = htmlReplacements[i][1][0];
            replaceReference(decoded, htmlReplacements[i][0], replacement);
            // Only a character that references are made of can complete a later one.
            if (replacement == '&' || replacement == '#' || replacement == ';')
                present = referencesIn(decoded);
        }
        replyText = std::move(decoded);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int WebInstallerData::parse()
{
    if (replyText.empty())
        return metadataUnusable;
    std::string document = replyText.substr(0, replyText.find('\0'));
    KQXMLSection reply(document, "\t\n\r", xmlHeader);
    KQXMLNode meta;
    if (!reply.getSection("meta", &meta))
        return metadataUnusable;
    reply.assign(meta, "\n", xmlHeader);

    ReplyReader reader;
    KQXMLNode state;
    reader.read(reply, "state", state, true);
    int versionResult = metadataComplete;
    KQXMLNode dataNode;
    if (reader.read(reply, "data", dataNode, true)) {
        KQXMLSection data(dataNode, "\n", xmlHeader);
        const std::string error = reader.text(data, "error", true);

        if (std::string(state.getString()) != "noERR") {
            setProgress(1.0f);
            splitMessage(error, messageLine1, messageLine2);
            return metadataServerError;
        }

        KQXMLNode versionNode;
        if (data.getSection("version", &versionNode)) {
            KQXMLSection version(versionNode, "\n", xmlHeader);
            KQXMLNode value;
            latestVersion = version.getSection("number", &value) ? value.getString() : "";
            latestBuild = version.getSection("build", &value) ? value.getString() : "";
            latestOptional = version.getSection("optional", &value) ? value.getInt() : 0;
            versionResult = latestOptional == 1 ? metadataUpdateOffered : metadataUpdateRequired;
        }

        readList(reader, data, "urllist", "url", true,
                 [&](KQXMLNode& element) { readLocation(reader, element, downloadLocations); });
        if (versionResult == metadataUpdateRequired)
            return metadataUpdateRequired;

        readList(reader, data, "productlist", "product", true,
                 [&](KQXMLNode& element) { readProduct(reader, element, products); });
        readList(reader, data, "bundlelist", "bundle", false,
                 [&](KQXMLNode& element) { readBundle(reader, element, bundles); });
        readList(reader, data, "vendorlist", "vendor", true,
                 [&](KQXMLNode& element) { readVendor(reader, element, vendors); });
        readList(reader, data, "formatlist", "format", true,
                 [&](KQXMLNode& element) { readFormat(reader, element, formats); });
    }
    KQXMLNode signature;
    reader.read(reply, "signature", signature, true);

    if (versionResult != metadataComplete)
        return versionResult;
    return reader.complete ? metadataComplete : metadataUnusable;
}
