#include "tests/pages/SelectionPageFixture.h"

#include "tests/support/PageTestSupport.h"
#include "tests/support/WebServiceFixture.h"

#include "pages/CKQWILinkCheckboxOnOffButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/CKQWIScrollView.h"
#include "catalogue/UserData.h"
#include "tools/samplecatalogue/SampleCatalogue.h"
#include "platform/vstgui/COffscreenContext.h"
#include "platform/vstgui/CTextLabel.h"

#include <chrono>
#include <thread>

namespace {

// The page with the sample catalogue as the demo account receives it, images included, drawn
// off-screen and compared with its reference pictures.
class KQWIPageSelectionRenderingTest : protected WebServiceEnvironment, public SelectionPageTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serviceError.empty()) << serviceError;
        if (service.catalogueDir.empty())
            GTEST_SKIP() << "the fixture serves no sample catalogue";
        UserData& user = UserData::instance();
        user.username = SampleCatalogue::demoEmail;
        user.pass = SampleCatalogue::demoPassword;
        data->sendCredentials = true;
        ASSERT_EQ(0, data->getMetadata());
        show();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (access.imageLoaderRunning().load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(access.imageLoaderRunning().load());
        page->doIdleThings();
    }

    void TearDown() override { UserData::instance().pass.clear(); }

    void expectReference(const std::string& name)
    {
        std::string message;
        EXPECT_LT(compareWithReference(frame.get(), KQ_PAGES_TEST_DATA, name, message), 0.002) << message;
    }
};

} // namespace

TEST_F(KQWIPageSelectionRenderingTest, AllProducts)
{
    expectReference("selection_all_products");
}

TEST_F(KQWIPageSelectionRenderingTest, SubscriptionBundles)
{
    click(access.bundlesRadio());
    frame.move(5, 5);
    expectReference("selection_bundles");
}

TEST_F(KQWIPageSelectionRenderingTest, HoveredProductWithImageFormatsAndDescription)
{
    KQWITreeEntry* reverb = row("Orvanta", "Aurora Reverb*");
    ASSERT_NE(nullptr, reverb);
    ASSERT_NE(nullptr, reverb->product->image) << "the loader fetched the picture";
    moveTo(reverb->row->label);
    page->doIdleThings();
    EXPECT_EQ("Orvanta Aurora Reverb", access.infoTitle()->getText().getString());
    expectReference("selection_product_info");
}

TEST_F(KQWIPageSelectionRenderingTest, SelectionWithCountsIncludedListAndSize)
{
    for (const char* name : {"Aurora Reverb*", "Basalt Compressor*", "Cinder Delay"})
        tick(row("Orvanta", name));
    tick(row("Copperline", "Slate Bus*"));
    access.productScroll()->resetScrollOffset();
    frame.move(5, 5);
    page->now += 2000;
    page->doIdleThings();
    EXPECT_EQ(4u, access.includedRows().size());
    expectReference("selection_ticked");

    // Every row of the included list starts its letters on the same pixel row of its 18 points,
    // whichever letters follow ("Slate" and "Basalt" set glyphs that overlap).
    const VSTGUI::CRect size = frame->getViewSize();
    VSTGUI::COffscreenContext image(VSTGUI::CPoint(size.getWidth(), size.getHeight()));
    frame->drawRect(&image, size);
    int firstLabelsInkRow = -1;
    for (const KQWIPageSelection::IncludedRow& included : access.includedRows()) {
        SCOPED_TRACE(included.name);
        const VSTGUI::CRect rect = included.label->getViewSize();
        VSTGUI::CPoint topLeft = rect.getTopLeft();
        included.label->localToFrame(topLeft);
        const VSTGUI::CColor background = image.getPixel(static_cast<int>(topLeft.x), static_cast<int>(topLeft.y));
        int firstInkRow = -1;
        for (int y = 0; y < rect.getHeight() && firstInkRow < 0; ++y)
            for (int x = 0; x < 60 && firstInkRow < 0; ++x)
                if (image.getPixel(static_cast<int>(topLeft.x) + x, static_cast<int>(topLeft.y) + y) != background)
                    firstInkRow = y;
        ASSERT_GE(firstInkRow, 0);
        if (firstLabelsInkRow < 0)
            firstLabelsInkRow = firstInkRow;
        EXPECT_EQ(firstLabelsInkRow, firstInkRow);
    }
}
