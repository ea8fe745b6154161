/*
 * Gives tests a way into one selection page through thin accessors that hold no state but the page
 * pointer. Every accessor except the static one follows that pointer on each call, so it must be
 * set first. Controls come back as the page's current pointers, simple flags as copies, and the
 * rest as references into the page. No accessor takes a lock or checks for null.
 */
#pragma once

#include "pages/KQWIPageSelection.h"

#include <atomic>
#include <string>
#include <vector>

// What the tests read, set and click on the selection page, under the page's own names. Each
// returns the member itself, so a test sees the controls the last setupPage built.
struct SelectionPageTestAccess
{
    // Not owned: nothing here deletes it, so the page has to outlive the use of this object and of
    // whatever the accessors returned.
    KQWIPageSelection* page = nullptr;

    // A static member of the page class, so it works without a page and its value is shared by all
    // pages. A test that changes it should put it back, or the next test in the process starts
    // with the changed value.
    static bool& rowInfoShown() { return KQWIPageSelection::rowInfoShown; }

    // State.
    std::atomic<bool>& imageLoaderRunning() const { return page->imageLoaderRunning; }
    // An atomic cannot be copied, so the reference is what lets a test both read the live flag and
    // set it.
    std::atomic<bool>& infoClearPending() const { return page->infoClearPending; }
    // This flag and the next three values are copies: a test sees the value at the time of the
    // call, has to call again after a click, and cannot change the page through them.
    bool aaxNativeTicked() const { return page->aaxNativeTicked; }
    bool countAaxDsp() const { return page->countAaxDsp; }
    bool importOk() const { return page->importOk; }
    int showMode() const { return page->showMode; }
    // The list is the page's own, not a snapshot. An iterator or element reference taken from it
    // does not survive a change that reallocates or clears the vector, so copy what has to be
    // compared later.
    const std::vector<KQWIPageSelection::SavedSelectionEntry>& savedSelection() const { return page->savedSelection; }
    const std::vector<KQWIPageSelection::IncludedRow>& includedRows() const { return page->includedRows; }
    // Writable although the method is const, because const covers the pointer and not the page
    // behind it. It is a plain string, so a test may touch it only while no other thread writes
    // it.
    std::string& infoText() const { return page->infoText; }
    // Only the vector is const here; the labels it points to can still be changed.
    const std::vector<VSTGUI::CTextLabel*>& infoLineLabels() const { return page->infoLineLabels; }
    const std::vector<CKQHoverTextLabel*>& hoverLabels() const { return page->hoverLabels; }
    // The tree itself, open to changes: an edit made through this reference or the next one acts
    // directly on the page's data.
    KQWITreeEntry& treeRoot() const { return page->treeRoot; }
    KQWISelection& treeSelection() const { return page->treeSelection; }

    // The head and the type column.
    VSTGUI::CTextLabel* userLabel() const { return page->userLabel; }
    // Ask for a control again after setupPage has run; a pointer kept from before may name a view
    // that is gone.
    CKQWILinkButton* logoutButton() const { return page->logoutButton; }
    CKQWILinkButton* checkUpdatesButton() const { return page->checkUpdatesButton; }
    VSTGUI::CTextLabel* badgeLabel() const { return page->badgeLabel; }
    CKQWIRadioKickButton* installTypeRadio() const { return page->installTypeRadio; }
    CKQWIRadioKickButton* exportTypeRadio() const { return page->exportTypeRadio; }
    CKQWIRadioKickButton* importTypeRadio() const { return page->importTypeRadio; }
    CKQHoverTextLabel* platformLabel() const { return page->platformLabel; }
    CKQWIRadioKickButton* win64Radio() const { return page->win64Radio; }
    CKQWIRadioKickButton* win32Radio() const { return page->win32Radio; }
    CKQWIRadioKickButton* macRadio() const { return page->macRadio; }
    CKQWIRadioKickButton* venueRadio() const { return page->venueRadio; }
    CKQHoverTextLabel* filterLabel() const { return page->filterLabel; }

    // The views and the product panel.
    CKQWIRadioKickButton* allProductsRadio() const { return page->allProductsRadio; }
    CKQWIRadioKickButton* bundlesRadio() const { return page->bundlesRadio; }
    CKQWIRadioKickButton* myUpdatesRadio() const { return page->myUpdatesRadio; }
    CKQWIRadioKickButton* betaRadio() const { return page->betaRadio; }
    CKQWIRadioKickButton* alphaRadio() const { return page->alphaRadio; }
    VSTGUI::CViewContainer* productPanel() const { return page->productPanel; }
    CKQWatermarkTextEdit* searchField() const { return page->searchField; }
    VSTGUI::CKickButton* clearSearchButton() const { return page->clearSearchButton; }
    VSTGUI::CTextLabel* countLabel() const { return page->countLabel; }
    VSTGUI::CTextLabel* dspCountLabel() const { return page->dspCountLabel; }
    CKQWIScrollView* productScroll() const { return page->productScroll; }

    // The side panel: info, included list, size and the big buttons.
    VSTGUI::CViewContainer* sidePanel() const { return page->sidePanel; }
    CKQWIScrollView* infoScroll() const { return page->infoScroll; }
    VSTGUI::CTextLabel* infoTitle() const { return page->infoTitle; }
    VSTGUI::CTextLabel* infoPlatformsLabel() const { return page->infoPlatformsLabel; }
    VSTGUI::CTextLabel* infoLine1() const { return page->infoLine1; }
    VSTGUI::CTextLabel* infoLine2() const { return page->infoLine2; }
    CKQWIView* infoSeparator() const { return page->infoSeparator; }
    VSTGUI::CViewContainer* infoImage() const { return page->infoImage; }
    VSTGUI::CViewContainer* linkHintPanel() const { return page->linkHintPanel; }
    CKQWIScrollView* includedScroll() const { return page->includedScroll; }
    VSTGUI::CTextLabel* sizeCaption() const { return page->sizeCaption; }
    VSTGUI::CTextLabel* sizeLabel() const { return page->sizeLabel; }
    CKQWIKickButton* downloadInstallButton() const { return page->downloadInstallButton; }
    CKQWIKickButton* downloadExportButton() const { return page->downloadExportButton; }
    CKQWIKickButton* installButton() const { return page->installButton; }

    // The import panel.
    VSTGUI::CViewContainer* importPanel() const { return page->importPanel; }
    CKQWIKickButton* importButton() const { return page->importButton; }
    // The icons are separate views from the importOk flag above, so a test of the shown result has
    // to look at these and not only at the flag.
    VSTGUI::CViewContainer* importOkIcon() const { return page->importOkIcon; }
    VSTGUI::CViewContainer* importFailIcon() const { return page->importFailIcon; }
    VSTGUI::CTextLabel* importLine1() const { return page->importLine1; }
    VSTGUI::CTextLabel* importLine2() const { return page->importLine2; }
    VSTGUI::CTextLabel* importLine3() const { return page->importLine3; }
    VSTGUI::CTextLabel* importLine4() const { return page->importLine4; }
};
