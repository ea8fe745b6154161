/*
 * Declares a plain coloured view whose colour is read again at each draw.
 */
#pragma once

#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CView.h"

// A rectangle filled with one colour.
class CKQWIView : public VSTGUI::CView
{
public:
    CKQWIView(const VSTGUI::CRect& size, const VSTGUI::CColor& color) : CView(size), color(color) {}
    CKQWIView(const CKQWIView& other) = default;
    CView* newCopy() const override { return new CKQWIView(*this); }

    void draw(VSTGUI::CDrawContext* context) override;

    // Writing it directly doesn't mark the view dirty; the writer must do that.
    VSTGUI::CColor color;
};
