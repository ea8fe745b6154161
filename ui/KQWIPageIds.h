#pragma once

// The editor's page ids; 4 and 11 have no page.
enum KQWIPageId : int
{
    pageIdEula = 0,
    pageIdWelcome = 1,
    pageIdLogin = 2,
    pageIdGetMetadata = 3,
    pageIdSelection = 5,
    pageIdDownload = 6,
    pageIdVSTPath = 7,
    pageIdInstallation = 8,
    pageIdInstallationComplete = 9,
    pageIdInstallationFailed = 10,
    pageIdUpdate = 12,
    pageIdPreferences = 13,
    pageIdQueryUpdatedPackages = 14,
};
