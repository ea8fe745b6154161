#pragma once

#include "tests/support/PageResults.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/PageWorkers.h"
#include "tests/support/UITestFrame.h"
#include "ui/KQWIResources.h"
#include "catalogue/WebInstallerData.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// One page in an off-screen frame of the editor's size: a temporary root without a system bus,
// the resources, empty catalogue data and the results the page reports.
class PageTestFixture : public ::testing::Test
{
protected:
    // The pages' workers end before the catalogue object and the frame go.
    ~PageTestFixture() override { stopAndWaitForPageWorkers(frame.get()); }

    TempRoot root;
    NoSystemBus bus;
    KQWIResources resources;
    UITestFrame frame{VSTGUI::CRect(0, 0, 1100, 700)};
    std::unique_ptr<WebInstallerData> data = std::make_unique<WebInstallerData>(nullptr, nullptr);
    PageResults results;

    void expectReference(const std::string& name) { expectMatchesReference(frame.get(), KQ_UI_TEST_DATA, name); }

    // The frame takes page; its results go to `results` and it reads `data`.
    template <typename Page>
    Page* addPage(Page* page)
    {
        page->setResultCallback(&PageResults::callback, &results);
        frame->addView(page);
        page->data = data.get();
        return page;
    }
};
