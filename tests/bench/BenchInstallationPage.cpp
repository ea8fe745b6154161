/*
 * Ties an installation page to its own catalogue object, and takes results through a plain
 * function whose context argument leads back to the fixture.
 */
#include "tests/bench/BenchInstallationPage.h"

#include "pages/KQWIPageInstallation.h"
#include "ui/KQWIResources.h"
#include "catalogue/WebInstallerData.h"

static void reportResult(void* context, int&, int& result)
{
    static_cast<BenchInstallationPage*>(context)->reported = result;
}

BenchInstallationPage::BenchInstallationPage()
    : resources(std::make_unique<KQWIResources>())
    , data(std::make_unique<WebInstallerData>(nullptr, nullptr))
    , page(new KQWIPageInstallation(nullptr, VSTGUI::CRect(0, 0, 1100, 700), 8, resources.get(), nullptr))
{
    page->data = data.get();
    page->setResultCallback(reportResult, this);
}

BenchInstallationPage::~BenchInstallationPage()
{
    // The page was handed a plain pointer to data, so it goes first.
    page->forget();
    data.reset();
}
