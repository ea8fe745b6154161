#pragma once

#include "ui/CKQWIKickButton.h"

// A kick button for web links and small text buttons; its creator fills url after
// construction (kq_strncpy with a limit of 1024).
class CKQWILinkButton : public CKQWIKickButton
{
public:
    using CKQWIKickButton::CKQWIKickButton;
    CKQWILinkButton(const CKQWILinkButton& other) = default;
    CView* newCopy() const override { return new CKQWILinkButton(*this); }

    char url[1025] = {};
};
