#pragma once

#include "services/KQWorkerGroup.h"
#include "platform/vstgui/CViewContainer.h"
#include "platform/vstgui/IControlListener.h"

#include <cstdint>
#include <mutex>
#include <thread>

class KQWIResources;
class WebInstallerData;

// The base of every page: a control listener for its own controls and the container that holds
// them. A page reports a result through the editor's callback.
class KQWIPageBase : public VSTGUI::IControlListener, public VSTGUI::CViewContainer
{
public:
    using ResultCallback = void (*)(void* context, int& pageId, int& result);

    // Callback and context stay null until the editor sets them. The thread that constructs the
    // page is its main thread.
    KQWIPageBase(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                 KQWIResources* resources, void* parentHandle);

    void valueChanged(VSTGUI::CControl* control) override;
    // Builds the page's controls.
    virtual void setupPage();
    // Keys go on to the view's own handling: a page consumes none.
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;

    // A report that a worker is making to the old callback has ended when this returns, so
    // after setResultCallback(nullptr, nullptr) the old context may go while workers run on.
    void setResultCallback(ResultCallback callback, void* context);
    // Calls the callback with the context, the page id and result, when both are set. From any
    // other thread than the page's main thread the call runs under the page's report lock.
    void reportResult(int result);
    int getPageId() const { return pageId; }
    KQWIResources* getResources() const { return resources; }
    VSTGUI::IControlListener* getEditorListener() const { return editorListener; }
    void* getParentHandle() const { return parentHandle; }
    // Raises the cancel flags of the page's running workers, which then end at their next
    // check, and returns at once. A page without workers, or with workers that cannot be
    // cancelled, has none.
    virtual void stopWorkers();
    // stopWorkers, then waits until every worker of the page has returned (at most
    // `milliseconds`); true when none runs any more. Whoever releases a page calls it first and
    // releases the page only on true: a worker uses its page to its last step, and the page's
    // members go before the base's `workers` would wait. Not from one of the page's workers.
    bool stopAndWaitForWorkers(uint32_t milliseconds = UINT32_MAX);

    // The page's worker threads: every page starts its workers here, so that whoever releases
    // the page can wait for them first.
    KQWorkerGroup workers;
    // The catalogue, given at the editor's catalogue hand-over; the catalogue-progress page has
    // it from its construction. Null before.
    WebInstallerData* data = nullptr;

protected:
    KQWIResources* resources;
    VSTGUI::IControlListener* editorListener;
    int pageId;
    void* parentHandle;

private:
    std::mutex reportMutex;
    ResultCallback resultCallback = nullptr;
    void* callbackContext = nullptr;
    const std::thread::id mainThread;
};
