#pragma once

#include "platform/vstgui/CBaseObject.h"
#include "platform/vstgui/CFileExtension.h"
#include "platform/vstgui/UTF8String.h"

#include <functional>
#include <string>
#include <vector>

namespace VSTGUI {

class CFrame;

// A modal file dialog (a GTK file chooser): open one or several files, save a file, or choose
// a folder.
class CNewFileSelector : public CBaseObject
{
public:
    enum Style
    {
        kSelectFile,
        kSelectSaveFile,
        kSelectDirectory,
    };

    // What a dialog was asked to show; a replacement dialog (below) answers from it.
    struct Request
    {
        Style style;
        std::string title;
        std::string initialDirectory;
        std::string defaultSaveName;
        std::vector<CFileExtension> extensions;
        bool allowMultiple;
        // The extension of the type shown first; empty for the first one added.
        std::string defaultExtension;
    };
    // Returns the chosen paths; none means cancelled.
    using ModalHandler = std::function<std::vector<std::string>(const Request&)>;

    // Null when no frame is given.
    static CNewFileSelector* create(CFrame* parent, Style style = kSelectFile);
    // Replaces the GTK dialog for every selector of the process (tests, unattended runs); an
    // empty handler restores the dialog.
    static void setModalHandler(ModalHandler handler);

    void setTitle(const UTF8String& title) { request.title = title.getString(); }
    void setInitialDirectory(const UTF8String& path) { request.initialDirectory = path.getString(); }
    void setDefaultSaveName(const UTF8String& name) { request.defaultSaveName = name.getString(); }
    void addFileExtension(const CFileExtension& extension) { request.extensions.push_back(extension); }
    void setAllowMultiFileSelection(bool state) { request.allowMultiple = state; }
    void setDefaultExtension(const CFileExtension& extension)
    {
        request.defaultExtension = extension.getExtension().getString();
    }

    // True when something was chosen.
    bool runModal();
    uint32_t getNumSelectedFiles() const { return static_cast<uint32_t>(selected.size()); }
    // Null past the last chosen path.
    UTF8StringPtr getSelectedFile(uint32_t index) const;

private:
    explicit CNewFileSelector(Style style);

    Request request;
    std::vector<std::string> selected;
};

} // namespace VSTGUI
