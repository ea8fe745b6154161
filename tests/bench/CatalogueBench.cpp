// The catalogue reply's decoding and parsing against libxml2 building a tree of the same text,
// and the installed-status scan of 2,000 bundles against `find` listing the same folders.
#include "tests/bench/BenchSandbox.h"
#include "tests/bench/BenchSupport.h"
#include "tests/bench/RatioReporter.h"
#include "catalogue/WebInstallerData.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int replyProducts = 5000;
// Split evenly over the four plug-in folders, 500 in each.
const int installedBundles = 2000;

// A reply as the service writes it: 5,000 products over three locations, names and descriptions
// with character references, a bundle list, vendors and formats.
const std::string& largeReply()
{
    // Built once and kept, so both reply benchmarks read identical text and neither pays for
    // generating it inside its timed part.
    static const std::string text = [] {
        std::string urls;
        for (int i = 0; i < 3; ++i) {
            urls += "<url><id>" + std::to_string(i) + "</id><name>Location " + std::to_string(i)
                    + "</name><host>https://dl" + std::to_string(i) + ".example.com</host><folder>/pkg/</folder></url>";
        }
        std::string products;
        for (int i = 0; i < replyProducts; ++i) {
            const std::string id = std::to_string(i);
            // The escaped ampersand, quotes, brackets and angle signs give the decoding step work
            // in every product, not just in a few.
            products += "\t\t<product><id>" + id + "</id><name>Plug-in " + id
                        + " &amp; Co</name>"
                          "<subpluginlist><subplugin><alias>Plugin"
                        + id
                        + "</alias></subplugin>"
                          "<subplugin><alias>Plugin"
                        + id
                        + "Mono</alias></subplugin></subpluginlist>"
                          "<listdescription>A &quot;classic&quot; processor &#40;"
                        + id
                        + "&#41; &lt;stereo&gt;"
                          "</listdescription><listimage><url>https://img.example.com/p"
                        + id
                        + ".png</url>"
                          "<hash>0123456789abcdef0123456789abcdef</hash></listimage><hidden>no</hidden>"
                          "<published>yes</published><vendorId>"
                        + std::to_string(i % 7)
                        + "</vendorId>"
                          "<formatlist><format><id>1</id></format><format><id>2</id></format>"
                          "<format><id>4</id></format></formatlist><icon></icon></product>\n";
        }
        std::string bundles;
        for (int i = 0; i < 50; ++i) {
            bundles += "<bundle><id>" + std::to_string(i) + "</id><name>Bundle " + std::to_string(i)
                       + "</name><alias>bundle" + std::to_string(i)
                       + "</alias><listdescription></listdescription>"
                         "<listimage>img/b.png</listimage><hidden>no</hidden><published>yes</published>"
                         "<vendorId>1</vendorId><productlist><product><id>1</id></product>"
                         "<product><id>2</id></product></productlist><icon></icon></bundle>";
        }
        // Ids 0 to 6 cover every i % 7 used by the products above: product 4999, for example,
        // names vendor 1.
        std::string vendors;
        for (int i = 0; i < 7; ++i)
            vendors += "<vendor><id>" + std::to_string(i) + "</id><name>Vendor " + std::to_string(i)
                       + "</name><icon></icon></vendor>";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta>\n\t<state>noERR</state>\n\t<data>\n"
               "\t<error>No error</error>\n\t<urllist>"
               + urls + "</urllist>\n\t<productlist>\n" + products + "\t</productlist>\n\t<bundlelist>" + bundles
               + "</bundlelist>\n\t<vendorlist>" + vendors
               + "</vendorlist>\n\t<formatlist>"
                 "<format><id>1</id><name>VST 3</name><alias>vst3</alias><icon></icon></format>"
                 "<format><id>2</id><name>AU</name><alias>au</alias><icon></icon></format>"
                 "<format><id>4</id><name>AAX DSP</name><alias>aaxdsp</alias><icon></icon></format>"
                 "</formatlist>\n\t</data>\n\t<signature>abc</signature>\n</meta>\n";
    }();
    return text;
}

void decodeAndParse(benchmark::State& state)
{
    // Called for its effect, not its value: the environment has to point into the sandbox before
    // the catalogue object below is constructed.
    BenchSandbox::root();
    WebInstallerData data(nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts with empty lists, and the count check after the loop then looks at the
        // products of the last pass alone.
        data.products.clear();
        data.bundles.clear();
        data.vendors.clear();
        data.formats.clear();
        data.downloadLocations.clear();
        // Decoding works from the object's own text, so the raw reply is put back before every
        // pass, with the timer stopped.
        data.replyText = largeReply();
        state.ResumeTiming();
        // Parsing runs only after decoding has succeeded. The two report differently: true is
        // success for the first, 0 for the second.
        if (!data.decodeHTMLSpecialChars() || data.parse() != 0)
            state.SkipWithError("reply not read");
        benchmark::DoNotOptimize(data.products.data());
    }
    // A parser that gave up early would look fast, so a run that did not end with exactly 5,000
    // products is marked as an error.
    if (data.products.size() != replyProducts)
        state.SkipWithError("products missing");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largeReply().size()));
}

void libxml2Tree(benchmark::State& state)
{
    // Fetched ahead of the loop, so that building the text on first use is not timed.
    const std::string& text = largeReply();
    for (auto _ : state) {
        xmlDocPtr document =
            xmlReadMemory(text.data(), static_cast<int>(text.size()), "reply.xml", nullptr, XML_PARSE_NONET);
        if (document == nullptr)
            state.SkipWithError("libxml2 refused the reply");
        // Freeing the tree is inside the timed loop and counts towards the reference. A null
        // document is accepted here, so the error path above can fall through.
        xmlFreeDoc(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Each row pairs an install folder with the middle part of the package names for it. The scan
// fixture uses both columns, the find benchmark only the folders.
const char* const bundleFolders[][2] = {
    {"/Library/Audio/Plug-Ins/VST3", "vst3.mac64"},
    {"/Library/Audio/Plug-Ins/Components", "au.mac64"},
    {"/Library/Audio/Plug-Ins/VST/Orvanta", "vst2.mac64"},
    {"/Library/Application Support/Avid/Audio/Plug-Ins", "aaxnative.mac64"},
};

// 2,000 installed bundles spread over the four plug-in folders, and a catalogue listing each.
struct InstalledCatalogue
{
    // The sandbox first: the catalogue object makes its folders and client as it is built.
    const std::string& root = BenchSandbox::root();
    // Members are initialised in the order they are declared, so this has to stay below root.
    WebInstallerData data{nullptr, nullptr};

    InstalledCatalogue()
    {
        // Sized once, before the loop stores the address of element 0 in every product. Growing
        // the list later could move that element and leave those pointers dangling.
        data.downloadLocations.resize(1);
        data.downloadLocations[0].id = 0;
        data.fileInfoMaps.resize(1);
        data.products.reserve(installedBundles);
        for (int i = 0; i < installedBundles; ++i) {
            // For i = 6 this picks row 2: the bundle is Plugin6.bundle under VST/Orvanta, its
            // version is 1.6.0 and its package is Plugin6.vst2.mac64.ovpackage.
            const auto& [folder, key] = bundleFolders[i % 4];
            const std::string name = "Plugin" + std::to_string(i);
            const std::string bundle = root + folder + "/" + name + ".bundle";
            fs::create_directories(bundle + "/Contents");
            // The temporary stream closes at the end of the statement, so each plist is fully
            // written before a scan can read it.
            std::ofstream(bundle + "/Contents/Info.plist")
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                   "\t<key>CFBundleIdentifier</key>\n\t<string>com.orvanta."
                << name
                << "</string>\n"
                   "\t<key>CFBundleShortVersionString</key>\n\t<string>1."
                << i % 10
                << ".0</string>\n"
                   "</dict>\n</plist>\n";
            data.products.emplace_back(i, name.c_str(), name.c_str(), false, true, 1);
            data.products.back().packageBaseNames = {name};
            data.products.back().downloadLocation = &data.downloadLocations[0];
            FileInfoEntry entry;
            entry.Package = name + "." + key + ".ovpackage";
            entry.Filenames = {name + ".bundle"};
            // Installed versions run from 1.0.0 to 1.9.0 with i % 10, so against this one 1,000
            // bundles are older, 200 equal and 800 newer.
            entry.Version = "1.5.0";
            // Filed under location 0, then product name, then package file name. The name must be
            // the one in packageBaseNames.
            data.fileInfoMaps[0][name][entry.Package] = entry;
        }
    }
};

InstalledCatalogue& installedCatalogue()
{
    // Shared by the scan and the find benchmark, and built by whichever runs first. Its
    // construction completes the sandbox before itself, so at exit the catalogue is destroyed
    // first and the folders are removed after it.
    static InstalledCatalogue made;
    return made;
}

void installedScan(benchmark::State& state)
{
    InstalledCatalogue& catalogue = installedCatalogue();
    for (auto _ : state) {
        catalogue.data.setProgress(0.5f);
        if (catalogue.data.queryUpdatedPackages() != 0)
            state.SkipWithError("scan failed");
    }
    // Counted after the last pass. The total must be exactly 2,000 however many passes ran, so
    // bundles that were missed and entries that piled up from pass to pass both show.
    size_t found = 0;
    for (const Product& product : catalogue.data.products)
        found += product.installed.size();
    if (found != installedBundles)
        state.SkipWithError("bundles missing");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * installedBundles));
}

void findListing(benchmark::State& state)
{
    // Only makes sure the bundles exist on disk: with interleaved repetitions this benchmark may
    // run before the scan does.
    installedCatalogue();
    std::vector<std::string> arguments = {"find"};
    for (const auto& folder : bundleFolders)
        arguments.push_back(BenchSandbox::root() + folder[0]);
    for (auto _ : state) {
        // The time includes starting the process and waiting for it to end. The listing itself
        // goes to /dev/null, the default output.
        if (runCommand(arguments) != 0)
            state.SkipWithError("find failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * installedBundles));
}

} // namespace

BENCHMARK(decodeAndParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(libxml2Tree)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(installedScan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
// Real time matters most here: find works in a child process, whose processor time is not part of
// this process's own. The function names registered in these lines are the ones main passes to
// timeRatio.
BENCHMARK(findListing)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);

int main(int argc, char** argv)
{
    initializeBenchmarks(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A ratio below 1 means the catalogue code, decoding included, took less time than libxml2
    // needed for its tree.
    RatioReporter::report("catalogue reply decode and parse time / libxml2 tree time",
                          reporter.timeRatio("decodeAndParse", "libxml2Tree"), atMost(1.0));
    // With a limit of 0.6, a find time of 10 ms would allow the scan 6 ms.
    RatioReporter::report("installed-status scan time / find time", reporter.timeRatio("installedScan", "findListing"),
                          atMost(0.6));
    // Frees libxml2's global state, so it comes after the last use of the library.
    xmlCleanupParser();
    return 0;
}
