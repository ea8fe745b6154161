#pragma once

#include "services/KQWorkerGroup.h"
#include "platform/vstgui/CViewContainer.h"
#include "platform/vstgui/IControlListener.h"

class KQWIResources;

// The base of every page: a control listener for its own controls and the container that holds
// them. A page reports a result through the editor's callback.
class KQWIPageBase : public VSTGUI::IControlListener, public VSTGUI::CViewContainer
{
public:
    using ResultCallback = void (*)(void* context, int& pageId, int& result);

    // Callback and context stay null until the editor sets them.
    KQWIPageBase(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                 KQWIResources* resources, void* parentHandle);

    void valueChanged(VSTGUI::CControl* control) override;
    // Builds the page's controls.
    virtual void setupPage();
    // Keys go on to the view's own handling: a page consumes none.
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;

    void setResultCallback(ResultCallback callback, void* context);
    ResultCallback getResultCallback() const { return resultCallback; }
    void* getCallbackContext() const { return callbackContext; }
    // Calls the callback with the context, the page id and result, when both are set.
    void reportResult(int result);
    int getPageId() const { return pageId; }
    KQWIResources* getResources() const { return resources; }
    VSTGUI::IControlListener* getEditorListener() const { return editorListener; }
    void* getParentHandle() const { return parentHandle; }
    // Raises the cancel flags of the page's running workers, which then end at their next
    // check; the editor calls it before it waits for `workers`. A page without workers has none.
    virtual void stopWorkers();

    // The page's worker threads: every page starts its workers here, so that whoever frees what
    // they use can wait for them first.
    KQWorkerGroup workers;

protected:
    KQWIResources* resources;
    VSTGUI::IControlListener* editorListener;
    ResultCallback resultCallback = nullptr;
    void* callbackContext = nullptr;
    int pageId;
    void* parentHandle;
};
