#pragma once

#include "catalogue/FileInfoEntry.h"

// The download location's file list that the installed-status target matches its input
// against; the seeds hold the status file the application writes for these packages.
inline FileInfoMap statusCatalogueList()
{
    FileInfoMap list;
    const char* const packages[] = {"Foo.vst3.mac64u2.ovpackage", "Foo.au.mac64u2.ovpackage",
                                    "Foo.vst2.mac64.ovpackage", "Foo.vst3.win64.ovpackage"};
    for (const char* package : packages) {
        FileInfoEntry& entry = list["Foo"][package];
        entry.Package = package;
        entry.Filenames = {"Foo.vst3", "Foo.component"};
        entry.Version = "1.2.3";
        entry.Size = 4096;
    }
    return list;
}
