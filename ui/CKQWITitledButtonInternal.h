#pragma once

// What CKQWIKickButton and CKQWIOnOffButton do alike with the title label under them. Button is
// either class; both carry titleLabel, the colour fields, hovered, leaveTime and the callbacks.

#include "base/KQUtils.h"

#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/CViewContainer.h"

#include <cstdint>

// Styles the title label and adds it, then the button, to container. The container takes over the
// reference the label was made with; titleLabel holds its own.
template <class Button>
void addTitleLabel(Button* button, const VSTGUI::CColor& labelBackColor, VSTGUI::CViewContainer* container,
                   VSTGUI::CHoriTxtAlign align, VSTGUI::CFontDesc* font)
{
    button->titleLabel->setBackColor(labelBackColor);
    button->titleLabel->setFontColor(button->normalFontColor);
    button->titleLabel->setFrameColor(button->frameColor);
    button->titleLabel->setHoriAlign(align);
    button->titleLabel->setFont(font);
    if (container != nullptr) {
        container->addView(button->titleLabel);
        container->addView(button);
    } else {
        button->titleLabel->forget();
    }
}

// The hover callbacks run only when both they and their contexts are set.
template <class Button>
void enterHover(Button* button)
{
    button->titleLabel->setFontColor(button->hoverFontColor);
    button->titleLabel->setBackColor(button->hoverBackColor);
    button->hovered = true;
    if (button->onHoverEnter != nullptr && button->onHoverEnterContext != nullptr)
        button->onHoverEnter(button->onHoverEnterContext, button);
}

template <class Button>
void leaveHover(Button* button)
{
    button->titleLabel->setFontColor(button->normalFontColor);
    button->titleLabel->setBackColor(button->normalBackColor);
    button->hovered = false;
    button->leaveTime = static_cast<uint32_t>(kq_ticks());
    if (button->onHoverLeave != nullptr && button->onHoverLeaveContext != nullptr)
        button->onHoverLeave(button->onHoverLeaveContext, button);
}
