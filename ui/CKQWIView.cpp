/*
 * Fills the view's whole rectangle with its colour, without a frame.
 */
#include "ui/CKQWIView.h"

#include "platform/vstgui/CDrawContext.h"

void CKQWIView::draw(VSTGUI::CDrawContext* context)
{
    CView::draw(context);
    context->setFillColor(color);
    context->drawRect(getViewSize(), VSTGUI::kDrawFilled);
}
