#pragma once

#include <string>

// The self-update's static functions: fetch and check the update package, find the running
// application's bundle and the names of its exchange, and start the new instance.
class WIAutoUpdate
{
public:
    // Quits the main window's message loop when there is one. The application sets it at
    // start-up (the loop lives above this library); PerformRestart calls it when set.
    static void (*quitMainLoop)();

    // Fetches "https://" + host + folder + fileName, refuses an access-denied reply, verifies the
    // package and stores it as (0).ovpackage in the user's download folder; on success
    // `packagePath` names the stored file. False with one ERROR log line otherwise.
    static bool DownloadBinary(const std::string& host, const std::string& folder, const std::string& fileName,
                               std::string& packagePath);

    // For an executable B/N.app/Contents/MacOS/N: appName "N.app", oldAppName "n_old.app", appDir
    // "B/", exePath the executable. False, outputs unchanged, when the path cannot be had or does
    // not fit 1024 bytes.
    static bool GetBinaryPathAndName(std::string& appName, std::string& oldAppName, std::string& appDir,
                                     std::string& exePath);

    // Starts a new instance of the bundle that holds `exePath` (`open -n`), then quits the main
    // loop. Whether the new instance started is only logged.
    static void PerformRestart(const std::string& exePath);

    // KQThread routine; the argument is not used. Only computes the bundle names: the replaced
    // bundle is removed by the helper's repair command.
    static void* RemoveOldBinary(void*);

    // The path without its last `count` components ("/" and "\" both separate); empty when it
    // runs out of separators.
    static std::string removeLastComponents(std::string path, int count);
    // The bundle name in lower case with its final ".app" replaced by "_old.app"; a name without
    // ".app" gets "_old" appended.
    static std::string oldBundleName(const std::string& appName);
};
