#include "webservice/CatalogueReply.h"

#include "webservice/CatalogueConfig.h"
#include "webservice/XMLText.h"

#include <vector>

namespace {

const char* const declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

class Writer
{
public:
    std::string text;

    void open(const char* name) { text += std::string("<") + name + ">\n"; }
    void close(const char* name) { text += std::string("</") + name + ">\n"; }
    void value(const char* name, const std::string& value)
    {
        text += std::string("<") + name + ">" + xmlEscaped(value) + "</" + name + ">\n";
    }
    void value(const char* name, int number) { value(name, std::to_string(number)); }
    void flag(const char* name, bool on) { value(name, on ? "true" : "false"); }
    void idList(const char* list, const char* item, const std::vector<int>& ids)
    {
        open(list);
        for (int id : ids) {
            open(item);
            value("id", id);
            close(item);
        }
        close(list);
    }
};

void writeLocations(Writer& out, const CatalogueConfig& config, const std::string& host)
{
    out.open("urllist");
    for (const CatalogueLocation& location : config.locations) {
        out.open("url");
        out.value("id", location.id);
        out.value("name", location.name);
        // Chosen per location, so one reply can mix hosts from the catalogue with the host passed
        // in.
        out.value("host", location.host.empty() ? host : location.host);
        out.value("folder", location.folder);
        out.close("url");
    }
    out.close("urllist");
}

void writeProducts(Writer& out, const CatalogueConfig& config)
{
    out.open("productlist");
    for (const CatalogueProduct& product : config.products) {
        out.open("product");
        out.value("id", product.id);
        out.value("name", product.name);
        out.open("subpluginlist");
        for (const std::string& alias : product.aliases) {
            out.open("subplugin");
            out.value("alias", alias);
            out.close("subplugin");
        }
        out.close("subpluginlist");
        out.value("listdescription", product.description);
        out.open("listimage");
        out.value("url", product.imageUrl);
        out.value("hash", product.imageHash);
        out.close("listimage");
        out.flag("hidden", product.hidden);
        out.flag("published", product.published);
        out.value("vendorId", product.vendorId);
        out.idList("formatlist", "format", product.formatIds);
        // CatalogueProduct has no icon field, so this element is written without text.
        out.value("icon", "");
        out.close("product");
    }
    out.close("productlist");
}

void writeBundles(Writer& out, const CatalogueConfig& config)
{
    out.open("bundlelist");
    for (const CatalogueBundle& bundle : config.bundles) {
        out.open("bundle");
        out.value("id", bundle.id);
        out.value("name", bundle.name);
        out.value("alias", bundle.alias);
        out.value("listdescription", bundle.description);
        // A bundle's "listimage" is a plain value, while a product's holds "url" and "hash"
        // elements. The two can't share one helper as they stand.
        out.value("listimage", bundle.image);
        out.flag("hidden", bundle.hidden);
        out.flag("published", bundle.published);
        out.value("vendorId", bundle.vendorId);
        // Inside a bundle "productlist" carries ids alone; the top-level list of that name carries
        // the full products.
        out.idList("productlist", "product", bundle.productIds);
        out.value("icon", "");
        out.close("bundle");
    }
    out.close("bundlelist");
}

void writeVendorsAndFormats(Writer& out, const CatalogueConfig& config, bool complete)
{
    // Leaves out the whole element, not just its entries. Products and bundles keep their
    // "vendorId" values, which then match no vendor in the reply.
    if (complete) {
        out.open("vendorlist");
        for (const CatalogueVendor& vendor : config.vendors) {
            out.open("vendor");
            out.value("id", vendor.id);
            out.value("name", vendor.name);
            out.value("icon", "");
            out.close("vendor");
        }
        out.close("vendorlist");
    }
    out.open("formatlist");
    for (const CatalogueFormat& format : config.formats) {
        out.open("format");
        out.value("id", format.id);
        out.value("name", format.name);
        out.value("alias", format.alias);
        out.value("icon", "");
        out.close("format");
    }
    out.close("formatlist");
}

} // namespace

std::string CatalogueReply::catalogue(const CatalogueConfig& config, const std::string& host, const std::string& update,
                                      bool complete, const std::string& signature)
{
    Writer out;
    out.text = declaration;
    out.open("meta");
    out.value("state", "noERR");
    out.open("data");
    out.value("error", "");
    if (update == "optional" || update == "mandatory") {
        out.open("version");
        out.value("number", config.updateNumber);
        out.value("build", config.updateBuild);
        out.value("optional", update == "optional" ? 1 : 0);
        out.close("version");
    }
    writeLocations(out, config, host);
    writeProducts(out, config);
    writeBundles(out, config);
    writeVendorsAndFormats(out, config, complete);
    out.close("data");
    out.value("signature", signature);
    out.close("meta");
    return out.text;
}

// Keeps the same frame as a catalogue reply, but the state is "ERR", the "error" element carries
// text and no lists follow.
std::string CatalogueReply::error(const std::string& message, const std::string& signature)
{
    Writer out;
    out.text = declaration;
    out.open("meta");
    out.value("state", "ERR");
    out.open("data");
    out.value("error", message);
    out.close("data");
    out.value("signature", signature);
    out.close("meta");
    return out.text;
}
