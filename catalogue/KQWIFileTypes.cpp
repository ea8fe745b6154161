/*
 * Defines the shared file type constants, one for each file extension.
 */
#include "catalogue/KQWIFileTypes.h"

const VSTGUI::CFileExtension installerFileType("Orvanta Installer", "ovbundle", "", 0, "");
const VSTGUI::CFileExtension packageFileType("Orvanta Package", "ovpackage", "", 0, "");
