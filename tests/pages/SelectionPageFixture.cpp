#include "tests/pages/SelectionPageFixture.h"

#include "tests/support/PageTestSupport.h"

#include "pages/CKQWILinkCheckboxOnOffButton.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "catalogue/UserData.h"
#include "platform/vstgui/COffscreenContext.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CScrollView.h"
#include "platform/vstgui/CTextLabel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <strings.h>

using VSTGUI::CRect;

bool writeTestPicture(const std::string& path, int width, int height)
{
    VSTGUI::COffscreenContext picture(VSTGUI::CPoint(width, height));
    picture.clear(VSTGUI::CColor(40, 150, 200, 255));
    return picture.writePNG(path);
}

SelectionPageTest::SelectionPageTest() : frame(CRect(0, 0, 1100, 700))
{
    data = std::make_unique<WebInstallerData>(nullptr, nullptr);
    // The tree points into the list: products added later must not move the others.
    data->products.reserve(64);
    resources.viewRect = CRect(0, 0, 1100, 700);
    UserData& user = UserData::instance();
    user.username = "demo@kitloom.test";
    user.installationType = 0;
    user.platform = 0;
    user.filterBy = 0;
    SelectionPageTestAccess::rowInfoShown() = false;
    page = new TestSelectionPage(nullptr, CRect(0, 0, 1100, 700), 5, &resources, nullptr);
    access.page = page;
    page->setResultCallback(&PageResults::callback, &results);
    frame->addView(page);
}

SelectionPageTest::~SelectionPageTest()
{
    page->destroy();
    page->stopAndWaitForWorkers();
}

void SelectionPageTest::addLocations(int count)
{
    const char* const names[] = {"Release", "Beta", "Alpha"};
    data->downloadLocations.reserve(3);
    for (int i = 0; i < count && i < 3; ++i) {
        DownloadLocation& location = data->downloadLocations.emplace_back();
        location.id = i;
        std::strcpy(location.name, names[i]);
        std::strcpy(location.host, "localhost");
        std::strcpy(location.folder, "/downloads/");
    }
    data->atLeastTwoLocations = count > 1;
    data->atLeastThreeLocations = count > 2;
    data->fileInfoMaps.resize(static_cast<size_t>(count));
}

void SelectionPageTest::addVendor(int id, const char* name)
{
    data->vendors.emplace_back(id, name);
}

void SelectionPageTest::addFormats()
{
    data->formats.emplace_back(formatVst3, "VST3", "vst3");
    data->formats.emplace_back(formatAaxNative, "AAX Native", "aaxnative");
    data->formats.emplace_back(formatAu, "AU", "au");
    data->formats.emplace_back(formatVenue, "Venue AAX", "venueaax");
    data->formats.emplace_back(formatAaxDsp, "AAX DSP", "aaxdsp");
    data->formats.emplace_back(formatVst2, "VST2", "vst2");
    data->formats.emplace_back(formatNetDSP, "NetDSP", "netdsp");
}

Product& SelectionPageTest::addProduct(int id, const char* name, int vendorId, int location,
                                       std::initializer_list<int> formatIds, std::initializer_list<int> packageIds)
{
    Product& product = data->products.emplace_back(id, name, name, false, true, vendorId);
    product.formatIds = formatIds;
    product.packageBaseNames = {name};
    for (int package : packageIds)
        WebInstallerData::addPackageFormat(product, package);
    product.downloadLocation = &data->downloadLocations.at(static_cast<size_t>(location));
    return product;
}

void SelectionPageTest::addBundle(int id, const char* name, std::initializer_list<int> productIds)
{
    Bundle& bundle = data->bundles.emplace_back(id, name, name, false, true, 1);
    bundle.productIds = productIds;
}

void SelectionPageTest::tickFormats(std::initializer_list<const char*> keys)
{
    // The page sorts the formats by name before it reads the mask.
    std::vector<std::string> sorted;
    for (const Format& f : data->formats)
        sorted.push_back(f.name);
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    uint32_t mask = 0;
    for (size_t i = 0; i < sorted.size(); ++i)
        for (const Format& f : data->formats)
            if (sorted[i] == f.name)
                for (const char* key : keys)
                    if (std::strcmp(f.key, key) == 0)
                        mask |= 1u << i;
    UserData::instance().filterBy = static_cast<int>(mask);
    data->settingsValid = true;
}

void SelectionPageTest::show()
{
    page->data = data.get();
    page->setupPage();
    page->setVisible(true, nullptr);
}

Format& SelectionPageTest::format(const char* key)
{
    for (Format& f : data->formats)
        if (std::strcmp(f.key, key) == 0)
            return f;
    ADD_FAILURE() << "no format " << key;
    return data->formats.front();
}

Product& SelectionPageTest::product(const char* name, int location)
{
    for (Product& p : data->products)
        if (std::strcmp(p.name, name) == 0 && p.downloadLocation->id == location)
            return p;
    ADD_FAILURE() << "no product " << name;
    return data->products.front();
}

KQWITreeEntry* SelectionPageTest::group(const std::string& name) const
{
    for (KQWITreeEntry* entry : access.treeRoot().children)
        if (entry->name == name)
            return entry;
    return nullptr;
}

std::vector<std::string> SelectionPageTest::rowsOf(const std::string& groupName) const
{
    std::vector<std::string> rows;
    if (const KQWITreeEntry* entry = group(groupName))
        for (const KQWITreeEntry* child : entry->children)
            rows.push_back(child->name);
    return rows;
}

std::vector<std::string> SelectionPageTest::groupNames() const
{
    std::vector<std::string> names;
    for (const KQWITreeEntry* entry : access.treeRoot().children)
        names.push_back(entry->name);
    return names;
}

KQWITreeEntry* SelectionPageTest::row(const std::string& groupName, const std::string& text) const
{
    if (const KQWITreeEntry* entry = group(groupName))
        for (KQWITreeEntry* child : entry->children)
            if (child->name == text)
                return child;
    return nullptr;
}

void SelectionPageTest::tick(KQWITreeEntry* entry)
{
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->row);
    // A row below the list's visible part is scrolled into view first, as a user would.
    if (auto* scroll = dynamic_cast<VSTGUI::CScrollView*>(entry->row->getParentView()->getParentView()))
        scroll->makeRectVisible(entry->row->getViewSize());
    click(entry->row->checkbox);
}

void SelectionPageTest::click(const VSTGUI::CView* view)
{
    ASSERT_NE(nullptr, view);
    const VSTGUI::CPoint centre = centreInFrame(view);
    frame.click(centre.x, centre.y);
}

void SelectionPageTest::moveTo(const VSTGUI::CView* view)
{
    ASSERT_NE(nullptr, view);
    const VSTGUI::CPoint centre = centreInFrame(view);
    frame.move(centre.x, centre.y);
}

void SelectionPageTest::typeSearch(const std::string& text)
{
    click(access.searchField());
    frame.type(text);
}
