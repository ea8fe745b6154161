#pragma once

#include <string>

class WebService;

// The maker's side of the service, read from a sample-catalogue folder ("catalogue.json" and
// the files below "files", see CatalogueConfig.h):
//   POST /ov_installer_meta.html  the catalogue reply for the form fields "username" and
//                                 "password"; an error state for a wrong or missing password
//   GET  <page path>              the web-site pages the application links to
//   GET  /<file>                  file lists, packages, images and the update package
// `announcement` ("none", "optional", "mandatory"; empty keeps the catalogue's own) is the
// update announced to every account that names none of its own. The form body is never
// logged; the reply's signature is the SHA-256 of the body as received, so a client can check
// what the service got without the service writing it anywhere.
// False with `error` set when the folder cannot be read; nothing is added then.
bool addCatalogueRoutes(WebService& service, const std::string& catalogueFolder, const std::string& announcement,
                        std::string& error);
