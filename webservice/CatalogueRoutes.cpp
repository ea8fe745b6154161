#include "webservice/CatalogueRoutes.h"

#include "webservice/CatalogueConfig.h"
#include "webservice/CatalogueReply.h"
#include "webservice/WebService.h"
#include "webservice/XMLText.h"

#include <cctype>
#include <memory>

namespace {

// The Host header goes into the reply, so only a plain host name or address with a port may.
std::string replyHost(const WebRequest& request, const CatalogueConfig& config)
{
    const std::string host = request.header("Host");
    if (host.empty() || host.size() > 255)
        return config.defaultHost;
    // The unsigned type matters: isalnum must not be given a negative value, which a plain char
    // above 127 can be. "example.org:8080" and "[::1]:80" pass, while one blank or slash makes the
    // whole header give way to the default.
    for (unsigned char c : host) {
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']')
            return config.defaultHost;
    }
    return host;
}

// Refusals are told in the XML body alone; reply.status keeps its default of 200.
void answerMetadata(const CatalogueConfig& config, const std::string& defaultUpdate, const WebRequest& request,
                    WebReply& reply)
{
    reply.contentType = "text/xml; charset=UTF-8";
    // With an empty salt this is the plain SHA-256 of the body. It is computed before the checks
    // because the error replies carry it too.
    const std::string signature = CatalogueConfig::passwordDigest("", request.body);
    const std::string email = request.param("username");
    const std::string password = request.param("password");
    if (email.empty() || password.empty()) {
        reply.body = CatalogueReply::error(config.noCredentialsMessage, signature);
        return;
    }
    const CatalogueAccount* account = config.signIn(email, password);
    if (account == nullptr) {
        reply.body = CatalogueReply::error(config.wrongPasswordMessage, signature);
        return;
    }
    // Tested after signIn, so the account's own message is shown only to a client that sent the
    // right password.
    if (!account->error.empty()) {
        reply.body = CatalogueReply::error(account->error, signature);
        return;
    }
    // An account set to "none" gets no announcement even when the default is "mandatory"; only an
    // empty field falls back.
    const std::string update = account->update.empty() ? defaultUpdate : account->update;
    reply.body = CatalogueReply::catalogue(config, replyHost(request, config), update, account->reply != "incomplete",
                                           signature);
}

std::string htmlPage(const CataloguePage& page)
{
    const std::string title = xmlEscaped(page.title);
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" + title
           + "</h1>\n" + page.body + "\n</body></html>\n";
}

} // namespace

bool addCatalogueRoutes(WebService& service, const std::string& catalogueFolder, const std::string& announcement,
                        std::string& error)
{
    auto config = std::make_shared<CatalogueConfig>();
    if (!config->load(catalogueFolder, error))
        return false;
    if (!announcement.empty() && announcement != "none" && announcement != "optional" && announcement != "mandatory") {
        error = "unknown announcement \"" + announcement + "\" (none, optional or mandatory)";
        return false;
    }
    const std::string defaultUpdate = announcement.empty() ? config->defaultUpdate : announcement;

    service.addRoute("POST", "/ov_installer_meta.html",
                     [config, defaultUpdate](const WebRequest& request, WebReply& reply) {
                         answerMetadata(*config, defaultUpdate, request, reply);
                     });
    for (const CataloguePage& page : config->pages) {
        const std::string html = htmlPage(page);
        service.addRoute("GET", page.path, [html](const WebRequest&, WebReply& reply) {
            reply.contentType = "text/html; charset=UTF-8";
            reply.body = html;
        });
    }
    service.addStaticFolder("/", config->filesFolder);
    return true;
}
