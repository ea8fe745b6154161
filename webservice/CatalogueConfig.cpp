#include "webservice/CatalogueConfig.h"

#include "base/KQCrypto.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <utility>

namespace {

using nlohmann::json;

std::string lowerCase(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char could hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A missing list gives an empty vector. An element that is not a number makes get throw, which
// load turns into an error message.
std::vector<int> intList(const json& item, const char* name)
{
    std::vector<int> values;
    if (item.contains(name)) {
        for (const json& value : item.at(name))
            values.push_back(value.get<int>());
    }
    return values;
}

bool isKnownUpdate(const std::string& update)
{
    // Empty has to pass because readAccounts stores an empty text for an account without an update
    // entry.
    return update.empty() || update == "none" || update == "optional" || update == "mandatory";
}

// Values go into the reply as element text; the client decodes entities before it parses, so
// a '<' or '>' could not be written in any form that survives.
bool hasMarkup(const std::string& text)
{
    return text.find_first_of("<>") != std::string::npos;
}

// Entries read with at are required and throw when absent, while value supplies a default. An
// account without a reply entry gets "catalogue", for example.
void readAccounts(const json& root, CatalogueConfig& config)
{
    for (const json& item : root.at("accounts")) {
        CatalogueAccount account;
        account.email = item.at("email").get<std::string>();
        account.salt = item.at("salt").get<std::string>();
        // passwordDigest produces lower-case hex, so digests written in upper case in the file
        // must be converted before signIn can match them.
        account.passwordDigest = lowerCase(item.at("passwordSha256").get<std::string>());
        account.update = item.value("update", "");
        account.reply = item.value("reply", "catalogue");
        account.error = item.value("error", "");
        config.accounts.push_back(account);
    }
}

void readRecords(const json& root, CatalogueConfig& config)
{
    for (const json& item : root.at("locations"))
        config.locations.push_back({item.at("id").get<int>(), item.at("name").get<std::string>(),
                                    item.value("host", ""), item.at("folder").get<std::string>()});
    for (const json& item : root.at("products")) {
        CatalogueProduct product;
        product.id = item.at("id").get<int>();
        product.name = item.at("name").get<std::string>();
        product.aliases = item.value("aliases", std::vector<std::string>());
        product.description = item.value("description", "");
        product.imageUrl = item.value("imageUrl", "");
        product.imageHash = item.value("imageHash", "");
        product.hidden = item.value("hidden", false);
        product.published = item.value("published", true);
        product.vendorId = item.value("vendorId", -1);
        product.formatIds = intList(item, "formatIds");
        config.products.push_back(product);
    }
    for (const json& item : root.value("bundles", json::array())) {
        CatalogueBundle bundle;
        bundle.id = item.at("id").get<int>();
        bundle.name = item.at("name").get<std::string>();
        bundle.alias = item.value("alias", "");
        bundle.description = item.value("description", "");
        bundle.image = item.value("image", "");
        bundle.hidden = item.value("hidden", false);
        bundle.published = item.value("published", true);
        bundle.vendorId = item.value("vendorId", -1);
        bundle.productIds = intList(item, "productIds");
        config.bundles.push_back(bundle);
    }
    for (const json& item : root.at("vendors"))
        config.vendors.push_back({item.at("id").get<int>(), item.at("name").get<std::string>()});
    for (const json& item : root.at("formats"))
        config.formats.push_back(
            {item.at("id").get<int>(), item.at("name").get<std::string>(), item.at("alias").get<std::string>()});
    for (const json& item : root.value("pages", json::array()))
        config.pages.push_back(
            {item.at("path").get<std::string>(), item.at("title").get<std::string>(), item.value("body", "")});
}

// The first text that cannot stand in the reply, or empty.
std::string findMarkup(const CatalogueConfig& config)
{
    std::vector<std::string> texts = {config.updateNumber, config.updateBuild, config.wrongPasswordMessage,
                                      config.noCredentialsMessage};
    for (const CatalogueAccount& account : config.accounts)
        texts.push_back(account.error);
    for (const CatalogueLocation& location : config.locations)
        texts.insert(texts.end(), {location.name, location.host, location.folder});
    for (const CatalogueProduct& product : config.products) {
        texts.insert(texts.end(), {product.name, product.description, product.imageUrl, product.imageHash});
        texts.insert(texts.end(), product.aliases.begin(), product.aliases.end());
    }
    for (const CatalogueBundle& bundle : config.bundles)
        texts.insert(texts.end(), {bundle.name, bundle.alias, bundle.description, bundle.image});
    for (const CatalogueVendor& vendor : config.vendors)
        texts.push_back(vendor.name);
    for (const CatalogueFormat& format : config.formats)
        texts.insert(texts.end(), {format.name, format.alias});
    // The first hit in the order gathered above is returned. It contains at least one '<' or '>',
    // so it cannot be confused with the empty text that means nothing was found.
    for (const std::string& text : texts) {
        if (hasMarkup(text))
            return text;
    }
    return {};
}

} // namespace

bool CatalogueConfig::load(const std::string& folder, std::string& error)
{
    const std::string path = folder + "/catalogue.json";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    // Everything is read into this local object, so a failure at any later step leaves the
    // existing configuration unchanged and only sets error.
    CatalogueConfig config;
    config.filesFolder = folder + "/files";
    try {
        const json root = json::parse(file);
        const json& update = root.at("update");
        config.defaultUpdate = update.value("default", "none");
        config.updateNumber = update.at("number").get<std::string>();
        config.updateBuild = update.at("build").get<std::string>();
        config.defaultHost = root.value("defaultHost", "localhost");
        config.wrongPasswordMessage = root.at("messages").at("wrongPassword").get<std::string>();
        config.noCredentialsMessage = root.at("messages").at("noCredentials").get<std::string>();
        readAccounts(root, config);
        readRecords(root, config);
    } catch (const nlohmann::json::exception& failure) {
        // The base exception type covers broken JSON, missing required entries and values of the
        // wrong type alike, so each of them ends in this one message with the path in front.
        error = path + ": " + failure.what();
        return false;
    }
    if (!isKnownUpdate(config.defaultUpdate)) {
        error = path + ": unknown update default \"" + config.defaultUpdate + "\"";
        return false;
    }
    // The default was checked above; here one account with an unknown word rejects the whole file,
    // and the message names its email.
    for (const CatalogueAccount& account : config.accounts) {
        if (!isKnownUpdate(account.update) || (account.reply != "catalogue" && account.reply != "incomplete")) {
            error = path + ": account " + account.email + " has an unknown update or reply";
            return false;
        }
    }
    const std::string markup = findMarkup(config);
    if (!markup.empty()) {
        error = path + ": '<' or '>' cannot stand in the reply: " + markup;
        return false;
    }
    *this = std::move(config);
    return true;
}

std::string CatalogueConfig::passwordDigest(const std::string& salt, const std::string& password)
{
    const std::string text = salt + password;
    KQCrypto::sha256Context context;
    KQCrypto::sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &context);
    return KQCrypto::encodeHex(context.digest, sizeof context.digest);
}

// The email is compared without regard to case, the password exactly. The result points into
// accounts, so it must not be used after that list changes or another load succeeds; it is null
// when nothing matches.
const CatalogueAccount* CatalogueConfig::signIn(const std::string& email, const std::string& password) const
{
    const std::string wanted = lowerCase(email);
    const CatalogueAccount* found = nullptr;
    // The loop has no early exit: a digest is computed for every account even after a match. If
    // two accounts match, the first one in the file is kept.
    for (const CatalogueAccount& account : accounts) {
        const std::string digest = passwordDigest(account.salt, password);
        // Starting at 1 for unequal lengths keeps a shortened or empty stored digest from
        // matching, since the loop below compares only the common part.
        unsigned char difference = digest.size() == account.passwordDigest.size() ? 0 : 1;
        for (size_t i = 0; i < digest.size() && i < account.passwordDigest.size(); ++i)
            difference |= static_cast<unsigned char>(digest[i] ^ account.passwordDigest[i]);
        if (difference == 0 && lowerCase(account.email) == wanted && found == nullptr)
            found = &account;
    }
    return found;
}
