#pragma once

#include "platform/vstgui/CFileExtension.h"

// File types of the file dialogs: installer bundles and single packages.
extern const VSTGUI::CFileExtension installerFileType;
extern const VSTGUI::CFileExtension packageFileType;
