#pragma once

class KQWIPageBase;
namespace VSTGUI {
class CTextLabel;
}

// The layout the two result pages share: background, logo, the icon and the headline label,
// added to page and returned.
VSTGUI::CTextLabel* addResultPageHead(KQWIPageBase* page, const char* iconName, const char* title);
