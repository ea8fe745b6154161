#pragma once

#include <memory>

class KQWIPageInstallation;
class KQWIResources;
class WebInstallerData;

// The installation page as the editor makes it (page 8 at the editor's size, hidden), over a
// catalogue object of its own, keeping the result the page reports. The export and bundle
// installation programs call its workers' functions on their own thread, so the result is there
// when a call returns. Made once the environment is as the catalogue object needs it (system
// root, home): it creates its per-user folders and starts the helper client as it is built.
struct BenchInstallationPage
{
    BenchInstallationPage();
    BenchInstallationPage(const BenchInstallationPage&) = delete;
    BenchInstallationPage& operator=(const BenchInstallationPage&) = delete;
    // Releases the page, then the catalogue object.
    ~BenchInstallationPage();

    std::unique_ptr<KQWIResources> resources;
    std::unique_ptr<WebInstallerData> data;
    KQWIPageInstallation* page = nullptr;
    // The last result the page reported; set it to -1 before a run.
    int reported = -1;
};
