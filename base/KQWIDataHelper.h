#pragma once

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
    // Removes the Orvanta folder below the temporary folder; failures are ignored.
    static void deleteTempFiles();
    static std::string getUserDataPath();
    static std::string getApplicationStatePath();
    static std::string getDataCachePath();
    static std::string getImageCachePath();
    static std::string getUserXMLFilename();

    // Package reading and installation.
};
