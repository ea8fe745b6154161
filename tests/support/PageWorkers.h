#pragma once

#include "ui/KQWIPageBase.h"
#include "platform/vstgui/CViewContainer.h"

#include <cstdint>

// Stops the workers of every page in `container` and waits for them, as the editor does before
// it releases its pages. A fixture calls it before anything a worker uses goes: the catalogue
// object, a recording page's own members, the frame that releases the pages.
inline void stopAndWaitForPageWorkers(const VSTGUI::CViewContainer* container)
{
    for (uint32_t i = 0; i < container->getNbViews(); ++i) {
        if (auto* page = dynamic_cast<KQWIPageBase*>(container->getView(i)))
            page->stopAndWaitForWorkers();
    }
}
