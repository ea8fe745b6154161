#pragma once

#include "base/KQPackage.h"

#include <cstdint>
#include <string>

// Static functions and process-wide texts shared by the application and the helper.
class KQWIDataHelper
{
public:
    // Last package failure as title and detail. Unguarded: each program runs one package
    // operation at a time and reads them on the same thread right after the failing call.
    static std::string lastErrorStr1;
    static std::string lastErrorStr2;
    // User and home folder under which package scripts run; set by the helper's install command.
    static std::string currentUser;
    static std::string currentHomeDir;

    // Replaces the last blank of each window of `width` characters by a line feed.
    static std::string wordWrap(std::string text, int width);
    // Replaces until `from` no longer occurs, so text a replacement creates is replaced too.
    static void replaceAll(std::string& text, const std::string& from, const std::string& to);
    // The first web link, preceded by one blank per character before it; empty when none.
    static std::string extractURL(const std::string& text);
    // True when `a` belongs after `b`; equal strings give true in both directions.
    static bool lexicalOrder(const std::string& a, const std::string& b, bool ascending);
    // "[hh:]mm:ss" followed by a line feed.
    static std::string seconds2TimeString(uint32_t seconds);

    static bool is64BitWindows();
    // 0, the code of the Mac platform, whatever the argument.
    static int getSystemOS(bool);
    static std::string queryVSTPathFromRegistry();

    static std::string getTempFolder();
    // The user's private download folder below the temporary folder: downloaded packages and
    // the self-update lie there (written through KQDownloadFile), and the helper installs them
    // from there as root. Usually "Orvanta-<uid>"; once another user turned out to hold that
    // name, a fresh folder of this process's own beside it.
    static std::string getDownloadFolder();
    // The download folder as a directory descriptor that the caller closes, made (0700) when
    // missing. When the usual name is a link, another user's, or open to others, nothing is
    // written through it: a fresh private folder becomes the download folder for this run. -1
    // when no folder can be made.
    static int openDownloadFolder();
    // Removes the download folder with everything in it, unless it is a link or another user's;
    // failures are ignored. A fresh folder is forgotten with it.
    static void deleteTempFiles();
    static std::string getUserDataPath();
    static std::string getApplicationStatePath();
    static std::string getDataCachePath();
    static std::string getImageCachePath();
    static std::string getUserXMLFilename();

    // Package reading and installation.
    // Checks magic, size, digest and that every node lies inside the image; empties the
    // last-error texts first and leaves the failure's texts there.
    static bool verifyPackage(const KQPackage* package, uint64_t size);
    // The same checks for an image whose MD5 from offset 20 on was computed as it arrived
    // (`digest`, 16 bytes); null computes it.
    static bool verifyPackage(const KQPackage* package, uint64_t size, const uint8_t* digest);
    static KQPackageInfo getPackageInfo(const KQPackage* package, uint64_t size);
    // Unpacks a verified image below `root` (the location's root when empty) and runs its
    // scripts; false with the last-error texts. Nothing is read outside the `size` bytes and
    // nothing is written outside the root.
    static bool installPackage(const KQPackage* package, uint64_t size, std::string root);
    // One pass over `count` nodes from `firstNode` (with `available` bytes to the image's
    // end), handling those of `type`; `root` ends with "/".
    static bool handleNodes(const KQPackage* firstNode, uint64_t available, int type, int count,
                            const std::string& root, const std::string& productName);
    // The install root of a location code; empty for an unknown code. `platform` is not used.
    static std::string getRootPath(int location, int platform, const std::string& productName);
    // True when the path exists afterwards; folders past position 1024 need existing parents.
    static bool mkdirRecursive(const std::string& path, int mode);
    // Runs the script that `scriptFd` has open (never what is at its path) with /bin/sh, giving
    // it the script path, user, product name (when not empty) and home as its argument vector,
    // and waits; true when it ran, whatever its exit status.
    static bool executeScriptFile(int scriptFd, const std::string& scriptPath, const std::string& productName);
    // For command lines made of constants only: never pass package or client text. -1 when
    // there is no /bin/sh, else 0 once the command ended.
    static int kqsystem(const std::string& command);
};
