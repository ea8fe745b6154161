// The selection page with a catalogue of 5,000 products in 200 vendors and 50 bundles: building
// the page against decoding and parsing the same catalogue reply, one search keystroke against
// that build, and drawing the page against drawing it with a 50-product catalogue. Prints the
// resident memory the 5,000-row tree adds.
#include "tests/bench/BenchSandbox.h"
#include "tests/bench/BenchSupport.h"
#include "tests/bench/RatioReporter.h"
#include "tests/bench/ResidentMemory.h"
#include "tests/support/SelectionPageTestAccess.h"
#include "pages/KQWIPageSelection.h"
#include "ui/KQWIResources.h"
#include "catalogue/WebInstallerData.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COffscreenContext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// With 5,000 products each of the 200 vendors gets 25; with 50 products only vendors 0 to 49 get
// one.
const int largeProducts = 5000;
const int smallProducts = 50;
const int vendorCount = 200;
const int bundleCount = 50;

// A reply as the service writes it, with character references in names and descriptions.
std::string catalogueReply(int products)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta>\n\t<state>noERR</state>\n\t<data>\n"
                       "\t<error>No error</error>\n\t<urllist><url><id>0</id><name>Release</name>"
                       "<host>dl.example.com</host><folder>/pkg/</folder></url></urllist>\n\t<productlist>\n";
    for (int i = 0; i < products; ++i) {
        const std::string id = std::to_string(i);
        // The names and descriptions carry named and numeric character references, which gives the
        // decoding step work in every product. The vendor id wraps around, so product 4999 belongs
        // to vendor 199. Each product lists formats 1, 2 and 3, the ids defined at the end of the
        // reply.
        text += "\t\t<product><id>" + id + "</id><name>Plug-in " + id
                + " &amp; Co</name>"
                  "<subpluginlist><subplugin><alias>Plugin"
                + id
                + "</alias></subplugin></subpluginlist>"
                  "<listdescription>A &quot;classic&quot; processor &#40;"
                + id
                + "&#41;</listdescription>"
                  "<listimage><url>/img/p"
                + id
                + ".png</url><hash>0123456789abcdef0123456789abcdef</hash>"
                  "</listimage><hidden>no</hidden><published>yes</published><vendorId>"
                + std::to_string(i % vendorCount)
                + "</vendorId><formatlist><format><id>1</id></format>"
                  "<format><id>2</id></format><format><id>3</id></format></formatlist><icon></icon></product>\n";
    }
    text += "\t</productlist>\n\t<bundlelist>";
    for (int b = 0; b < bundleCount; ++b) {
        text += "<bundle><id>" + std::to_string(b) + "</id><name>Bundle " + std::to_string(b) + "</name><alias>bundle"
                + std::to_string(b)
                + "</alias><listdescription></listdescription><listimage>img/b.png</listimage>"
                  "<hidden>no</hidden><published>yes</published><vendorId>1</vendorId><productlist>";
        // Spreads 20 products over the catalogue, and the modulo keeps each id inside it. Bundle 1
        // takes 97, 110, 123 and so on with 5,000 products, but 47, 10, 23 with 50. The step of 13
        // shares no factor with either size, so no product appears twice in a bundle.
        for (int k = 0; k < 20; ++k)
            text += "<product><id>" + std::to_string((b * 97 + k * 13) % products) + "</id></product>";
        text += "</productlist><icon></icon></bundle>";
    }
    text += "</bundlelist>\n\t<vendorlist>";
    // All 200 vendors are written whatever the number of products, so the small catalogue differs
    // from the large one only in its products and the bundle members.
    for (int v = 0; v < vendorCount; ++v)
        text += "<vendor><id>" + std::to_string(v) + "</id><name>Vendor " + std::to_string(v)
                + "</name><icon></icon></vendor>";
    text += "</vendorlist>\n\t<formatlist>"
            "<format><id>1</id><name>VST3</name><alias>vst3</alias><icon></icon></format>"
            "<format><id>2</id><name>AU</name><alias>au</alias><icon></icon></format>"
            "<format><id>3</id><name>AAX Native</name><alias>aaxnative</alias><icon></icon></format>"
            "</formatlist>\n\t</data>\n\t<signature>abc</signature>\n</meta>\n";
    return text;
}

// Generated on the first call and kept, so the iterations of decodeAndParse read one and the same
// text.
const std::string& largeReply()
{
    static const std::string text = catalogueReply(largeProducts);
    return text;
}

// Brings data back to an empty catalogue and reads the reply into it. Returns true only if
// decoding succeeds and parse then returns 0; after a failed decoding, parse is not called.
bool readCatalogue(WebInstallerData& data, const std::string& reply)
{
    // Emptied first because decodeAndParse reads into the same object again and again; entries of
    // an earlier round must not add to the next.
    data.products.clear();
    data.bundles.clear();
    data.vendors.clear();
    data.formats.clear();
    data.downloadLocations.clear();
    // Assigned anew each time, since decoding works on the object's own text. This copy is
    // therefore part of the measured decode and parse time.
    data.replyText = reply;
    return data.decodeHTMLSpecialChars() && data.parse() == 0;
}

// A catalogue whose products all lie in the release location with Mac packages of their
// formats, and the page on an off-screen frame of the editor's size.
struct SelectionScene
{
    // The page and the products hold plain pointers into this catalogue, so it has to live as long
    // as the scene does.
    std::unique_ptr<WebInstallerData> data;
    KQWIResources resources;
    VSTGUI::CFrame* frame;
    KQWIPageSelection* page;
    // Growth of resident memory while the page was set up, in KiB; main reports it for the large
    // scene.
    long treeKiB = 0;

    // Builds the scene in order of dependence: catalogue, download locations of the products, open
    // frame, page, and last the tree. A catalogue that cannot be read aborts the program, since no
    // benchmark could use the scene.
    explicit SelectionScene(int products) : frame(new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 1100, 700), nullptr))
    {
        BenchSandbox::root();
        data = std::make_unique<WebInstallerData>(nullptr, nullptr);
        if (!readCatalogue(*data, catalogueReply(products)))
            std::abort();
        // One map, to go with the single download location in the reply.
        data->fileInfoMaps.resize(1);
        for (Product& product : data->products) {
            // Points into the vector of locations, so that vector must not grow or be cleared
            // afterwards; reading another reply into this catalogue would leave the products with
            // dangling pointers.
            product.downloadLocation = &data->downloadLocations[0];
            for (int id : {18, 23, 10})
                WebInstallerData::addPackageFormat(product, id);
        }
        resources.viewRect = VSTGUI::CRect(0, 0, 1100, 700);
        frame->open(nullptr);
        page = new KQWIPageSelection(nullptr, VSTGUI::CRect(0, 0, 1100, 700), 5, &resources, nullptr);
        frame->addView(page);
        // The page gets its catalogue before setupPage, which builds the tree from it.
        page->data = data.get();
        // Read right before the tree is built, so the catalogue, the frame and the bare page are
        // not counted in the difference.
        const long before = statusKiB("VmRSS:");
        page->setupPage();
        treeKiB = statusKiB("VmRSS:") - before;
    }
};

// Made on first use and kept until the process ends.
SelectionScene& scene(int products)
{
    // The first call makes both scenes, whichever size it asks for. The benchmarks call this
    // before their loops, so construction is not timed. They also share the scenes: what one
    // benchmark leaves on a page, the next one finds there.
    static SelectionScene* large = new SelectionScene(largeProducts);
    static SelectionScene* small = new SelectionScene(smallProducts);
    return products == largeProducts ? *large : *small;
}

// The yardstick for buildPage: the same 5,000-product reply, decoded and parsed without any page.
void decodeAndParse(benchmark::State& state)
{
    BenchSandbox::root();
    WebInstallerData data(nullptr, nullptr);
    for (auto _ : state) {
        if (!readCatalogue(data, largeReply()))
            state.SkipWithError("reply not read");
        benchmark::DoNotOptimize(data.products.data());
    }
    // One item per iteration makes the items per second the inverse of the time for one round,
    // which is what timeRatio needs. The other benchmarks here count the same way.
    state.SetItemsProcessed(state.iterations());
}

void buildPage(benchmark::State& state)
{
    SelectionScene& shown = scene(largeProducts);
    for (auto _ : state)
        shown.page->setupPage();
    // Checked once after the loop, outside the timing: after many builds on one page the tree must
    // still hold exactly 5,000 selectable rows, neither missing nor piled up. An error here also
    // keeps the run out of the ratios.
    if (SelectionPageTestAccess{shown.page}.treeSelection().selectable != largeProducts)
        state.SkipWithError("rows missing");
    state.SetItemsProcessed(state.iterations());
}

void searchKeystroke(benchmark::State& state)
{
    SelectionScene& shown = scene(largeProducts);
    // Alternating the two texts changes the search in every iteration, like typing the 2 and
    // deleting it again; a single repeated text would not measure a change.
    const char* const texts[] = {"plug-in 4", "plug-in 42"};
    size_t next = 0;
    // Fetched once for all iterations, which holds as long as nothing sets the page up again
    // during the loop.
    KQWITreeEntry* root = &SelectionPageTestAccess{shown.page}.treeRoot();
    for (auto _ : state)
        shown.page->setSearchText(root, texts[next++ % 2]);
    state.SetItemsProcessed(state.iterations());
}

// Shared body of the two drawing benchmarks. The page is made visible and the image is created
// before the loop, so only drawing the whole frame is timed; both sizes draw into the same 1100 x
// 700 area.
void drawPage(benchmark::State& state, int products)
{
    SelectionScene& shown = scene(products);
    shown.page->setVisible(true);
    VSTGUI::COffscreenContext image(VSTGUI::CPoint(1100, 700));
    for (auto _ : state)
        shown.frame->drawRect(&image, shown.frame->getViewSize());
    state.SetItemsProcessed(state.iterations());
}

// A function of its own for each size, because the reporter files rates under the function name;
// one shared name would mix the two sizes.
void drawLargePage(benchmark::State& state)
{
    drawPage(state, largeProducts);
}

void drawSmallPage(benchmark::State& state)
{
    drawPage(state, smallProducts);
}

} // namespace

// The function names registered here are the keys main uses for its ratios, so renaming one means
// changing the text there as well.
BENCHMARK(decodeAndParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(buildPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(drawLargePage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(drawSmallPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);

int main(int argc, char** argv)
{
    initializeBenchmarks(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    RatioReporter::report("selection page build time / catalogue decode and parse time",
                          reporter.timeRatio("buildPage", "decodeAndParse"), atMost(1.0));
    // If building the page takes 50 ms, for example, a keystroke may take up to 10 ms.
    RatioReporter::report("search keystroke time / page build time", reporter.timeRatio("searchKeystroke", "buildPage"),
                          atMost(0.2));
    // A hundred times the rows may cost at most twice the drawing time, a goal that drawing in
    // proportion to the row count would miss.
    RatioReporter::report("drawing time, 5,000 rows / 50 rows", reporter.timeRatio("drawLargePage", "drawSmallPage"),
                          atMost(2));
    // Makes the scenes now if a filter left out every benchmark that uses them, so the figure is
    // available in any case. 32,768 KiB, for example, is 32 MiB and gives a ratio of 0.5 below.
    const double treeMiB = static_cast<double>(scene(largeProducts).treeKiB) / 1024.0;
    std::printf("resident memory added by the 5,000-row tree: %.1f MiB\n", treeMiB);
    RatioReporter::report("resident memory of the 5,000-row tree / 64 MiB", treeMiB / 64.0, atMost(1));
    return 0;
}
