#pragma once

#include "tests/support/EnvironmentGuard.h"
#include "tests/support/PageResults.h"
#include "tests/support/SelectionPageTestAccess.h"
#include "tests/support/UITestFrame.h"

#include "pages/KQWIPageSelection.h"
#include "ui/KQWIResources.h"
#include "catalogue/WebInstallerData.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The selection page with a clock the test sets.
class TestSelectionPage : public KQWIPageSelection
{
public:
    using KQWIPageSelection::KQWIPageSelection;
    uint32_t now = 100000;

protected:
    uint32_t nowTicks() override { return now; }
};

// Package ids of the package keys the tests use.
enum TestPackage : int
{
    aaxdspWin = 1,
    aaxdspMac64 = 4,
    aaxnativeWin = 6,
    aaxnativeWin64 = 7,
    aaxnativeMac64u2 = 10,
    vst2Mac64u2 = 13,
    vst2Win64 = 15,
    vst3Mac64u2 = 18,
    vst3Win32 = 19,
    vst3Win64 = 20,
    auMac64u2 = 23,
};

// Format ids of the test catalogue. Sorted by name the formats read AAX DSP, AAX Native, AU,
// NetDSP, Venue AAX, VST2, VST3 (indices 0 to 6).
enum TestFormat : int
{
    formatAaxNative = 1,
    formatAaxDsp = 2,
    formatAu = 3,
    formatVst2 = 4,
    formatVst3 = 5,
    formatNetDSP = 6,
    formatVenue = 7,
};

// A PNG picture of width x height pixels in one colour.
bool writeTestPicture(const std::string& path, int width, int height);

// A hand-made catalogue in a WebInstallerData of its own and the page on an off-screen frame of
// the editor's size, inside a temporary system root. The page is built by show().
class SelectionPageTest : public ::testing::Test
{
protected:
    SelectionPageTest();
    ~SelectionPageTest() override;

    // Locations "Release", "Beta" and "Alpha", the first `count` of them, with the flags the
    // catalogue fetch sets.
    void addLocations(int count);
    void addVendor(int id, const char* name);
    // The seven formats of TestFormat, in an order the page sorts.
    void addFormats();
    Product& addProduct(int id, const char* name, int vendorId, int location, std::initializer_list<int> formatIds,
                        std::initializer_list<int> packageIds);
    void addBundle(int id, const char* name, std::initializer_list<int> productIds);
    // Ticks exactly the formats with these keys, as the user's saved filter would.
    void tickFormats(std::initializer_list<const char*> keys);
    // Hands the catalogue to the page, builds it and shows it, as the editor does.
    void show();

    // The page sorts the lists: look records up after show(). Each fails the test when there
    // is no such record.
    Format& format(const char* key);
    Product& product(const char* name, int location = 0);
    KQWITreeEntry* group(const std::string& name) const;
    // The product rows of a group, by row text.
    std::vector<std::string> rowsOf(const std::string& groupName) const;
    std::vector<std::string> groupNames() const;
    KQWITreeEntry* row(const std::string& groupName, const std::string& text) const;
    // Synthetic events at the centre of a view: a click on a row's checkbox, a click, a move.
    void tick(KQWITreeEntry* entry);
    void click(const VSTGUI::CView* view);
    void moveTo(const VSTGUI::CView* view);
    // Focuses the search field and types into it.
    void typeSearch(const std::string& text);

    TempRoot root;
    // The helper client of the catalogue object finds no bus.
    NoSystemBus bus;
    KQWIResources resources;
    std::unique_ptr<WebInstallerData> data;
    UITestFrame frame;
    PageResults results;
    TestSelectionPage* page = nullptr;
    // The page's controls and state.
    SelectionPageTestAccess access;
};
