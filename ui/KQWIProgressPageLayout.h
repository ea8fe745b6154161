#pragma once

class CKQWIProgressBar;
class KQWIPageBase;
namespace VSTGUI {
class CTextLabel;
class CViewContainer;
} // namespace VSTGUI

// The layout the progress pages (catalogue, update scan, installation) share: background, logo,
// the headline, the bar's frame, the bar and the empty status label over it, added to page in
// that order and handed back.
void addProgressPageHead(KQWIPageBase* page, const char* title, VSTGUI::CTextLabel*& titleLabel,
                         VSTGUI::CViewContainer*& progressFrame, CKQWIProgressBar*& progressBar,
                         VSTGUI::CTextLabel*& statusLabel);
