#pragma once

#include "platform/vstgui/CRect.h"
#include "platform/vstgui/CViewContainer.h"

#include <string>
#include <vector>

namespace VSTGUI {
class CFrame;
class COffscreenContext;
class CTextLabel;
} // namespace VSTGUI

// Every view of type T below container (depth first, in child order).
template <typename T>
void collectViews(const VSTGUI::CViewContainer* container, std::vector<T*>& found)
{
    for (uint32_t i = 0; i < container->getNbViews(); ++i) {
        VSTGUI::CView* view = container->getView(i);
        if (auto* match = dynamic_cast<T*>(view))
            found.push_back(match);
        if (auto* child = dynamic_cast<VSTGUI::CViewContainer*>(view))
            collectViews(child, found);
    }
}

template <typename T>
std::vector<T*> viewsOf(const VSTGUI::CViewContainer* container)
{
    std::vector<T*> found;
    collectViews(container, found);
    return found;
}

// The first text label (of any label class) showing text; null when none does.
VSTGUI::CTextLabel* findLabel(const VSTGUI::CViewContainer* container, const std::string& text);
// The centre of a view in frame coordinates, for synthetic clicks.
VSTGUI::CPoint centreInFrame(const VSTGUI::CView* view);

// Points the desktop's handler of http and https links at a script that appends every opened
// address to a file, so that a test sees what a click opened. GLib reads the XDG variables
// once per process, so there is one catcher per process, made on first use.
class OpenedLinks
{
public:
    static OpenedLinks& instance();
    ~OpenedLinks();
    // The addresses opened since the construction of this object, waiting up to a few seconds
    // for `count` of them; sorted, since each is opened by a process of its own and they arrive
    // in any order.
    std::vector<std::string> waitFor(size_t count) const;
    // Forgets what has been opened so far.
    void clear();

private:
    OpenedLinks();
    std::vector<std::string> read() const;

    std::string folder;
    std::string logFile;
    size_t skipped = 0;
};

// Share of pixels whose channels differ by more than a small step: anti-aliased text edges may
// move a little between font-rendering builds.
double differingShare(VSTGUI::COffscreenContext& actual, VSTGUI::COffscreenContext& expected);

// Draws frame off-screen and compares it with <dataFolder>/<name>.png (rewritten when
// KQ_UPDATE_REFERENCES is set); the drawing is kept in the build's test artefacts folder.
// Returns the share of differing pixels, 1.0 without reference.
double compareWithReference(VSTGUI::CFrame* frame, const std::string& dataFolder, const std::string& name,
                            std::string& message);
// Expects the drawing to differ from the reference in fewer than 0.2 % of its pixels.
void expectMatchesReference(VSTGUI::CFrame* frame, const std::string& dataFolder, const std::string& name);
