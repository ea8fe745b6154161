#pragma once

#include "app/WebInstallerUI.h"
#include "tests/support/EnvironmentGuard.h"

#include <cstddef>
#include <cstdint>

class KQWIPageDownload;
class KQWIPageInstallation;
class KQWIPageSelection;
class Product;

// The real editor with the real pages, on a clock the test sets.
class TestEditor : public WebInstallerUI
{
public:
    KQWIPageSelection* selectionPage() const { return pageSelection; }
    KQWIPageDownload* downloadPage() const { return pageDownload; }
    KQWIPageInstallation* installationPage() const { return pageInstallation; }
    size_t retired() const { return retiredPages.size(); }
    void setWorkerWait(uint32_t milliseconds) { workerWaitMilliseconds = milliseconds; }
    uint32_t clock = 100000;

    // Opens the editor with the licence not yet accepted; false when it does not open. Its
    // helper client finds no system bus while this object lives.
    bool openWithoutBus();
    // The catalogue as a fetch leaves it: location 0 "Release" with its file list, vendor 1
    // "Orvanta", the format "VST3" under formatId and product 1 "Reverb" of that format there.
    Product& addReverb(int formatId);

protected:
    uint32_t nowTicks() override { return clock; }

private:
    NoSystemBus bus;
};
