#include "tests/support/PageTestSupport.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COffscreenContext.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

using VSTGUI::CColor;
using VSTGUI::COffscreenContext;
using VSTGUI::CPoint;

VSTGUI::CTextLabel* findLabel(const VSTGUI::CViewContainer* container, const std::string& text)
{
    for (VSTGUI::CTextLabel* label : viewsOf<VSTGUI::CTextLabel>(container))
        if (label->getText().getString() == text)
            return label;
    return nullptr;
}

CPoint centreInFrame(const VSTGUI::CView* view)
{
    const VSTGUI::CRect size = view->getViewSize();
    CPoint centre((size.left + size.right) / 2, (size.top + size.bottom) / 2);
    // The rectangle lies in the parent's coordinates, which localToFrame takes.
    return view->localToFrame(centre);
}

OpenedLinks& OpenedLinks::instance()
{
    static OpenedLinks links;
    return links;
}

OpenedLinks::OpenedLinks()
{
    folder = std::string(testing::TempDir()) + "kq-links-" + std::to_string(getpid());
    logFile = folder + "/opened.txt";
    const std::string data = folder + "/data";
    const std::string config = folder + "/config";
    std::filesystem::create_directories(data + "/applications");
    std::filesystem::create_directories(config);
    const std::string script = folder + "/open-link.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << logFile << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::ofstream(data + "/applications/kq-open-link.desktop")
        << "[Desktop Entry]\nType=Application\nName=Link catcher\nExec=" << script
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
    std::ofstream(config + "/mimeapps.list") << "[Default Applications]\nx-scheme-handler/http=kq-open-link.desktop\n"
                                                "x-scheme-handler/https=kq-open-link.desktop\n";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DATA_DIRS", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
}

OpenedLinks::~OpenedLinks()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> OpenedLinks::read() const
{
    std::vector<std::string> lines;
    std::ifstream file(logFile);
    size_t index = 0;
    for (std::string line; std::getline(file, line); ++index)
        if (index >= skipped)
            lines.push_back(line);
    return lines;
}

void OpenedLinks::clear()
{
    skipped += read().size();
}

std::vector<std::string> OpenedLinks::waitFor(size_t count) const
{
    std::vector<std::string> lines = read();
    for (int attempt = 0; attempt < 100 && lines.size() < count; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        lines = read();
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

double differingShare(COffscreenContext& actual, COffscreenContext& expected)
{
    int differing = 0;
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x) {
            const CColor a = actual.getPixel(x, y);
            const CColor b = expected.getPixel(x, y);
            if (std::abs(a.red - b.red) > 24 || std::abs(a.green - b.green) > 24 || std::abs(a.blue - b.blue) > 24
                || std::abs(a.alpha - b.alpha) > 24)
                ++differing;
        }
    return static_cast<double>(differing) / (actual.getWidth() * actual.getHeight());
}

double compareWithReference(VSTGUI::CFrame* frame, const std::string& dataFolder, const std::string& name,
                            std::string& message)
{
    const VSTGUI::CRect size = frame->getViewSize();
    COffscreenContext image(CPoint(size.getWidth(), size.getHeight()));
    frame->drawRect(&image, size);
    std::error_code error;
    std::filesystem::create_directories(KQ_TEST_ARTEFACTS, error);
    const std::string actualPath = std::string(KQ_TEST_ARTEFACTS) + "/" + name + "_actual.png";
    image.writePNG(actualPath);
    const std::string referencePath = dataFolder + "/" + name + ".png";
    if (std::getenv("KQ_UPDATE_REFERENCES") != nullptr)
        image.writePNG(referencePath);
    message = "compare " + actualPath + " with " + referencePath;
    VSTGUI::PlatformBitmapPtr reference = VSTGUI::IPlatformBitmap::createFromPath(referencePath.c_str());
    if (!reference)
        return 1.0;
    COffscreenContext expected(CPoint(size.getWidth(), size.getHeight()));
    auto* bitmap = new VSTGUI::CBitmap(reference);
    bitmap->draw(&expected, size);
    bitmap->forget();
    return differingShare(image, expected);
}

void expectMatchesReference(VSTGUI::CFrame* frame, const std::string& dataFolder, const std::string& name)
{
    std::string message;
    EXPECT_LT(compareWithReference(frame, dataFolder, name, message), 0.002) << message;
}
