#pragma once

#include "platform/foundation/HomeDirectory.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

#include <sys/stat.h>

// The one file logger of a process, below Library/Logs/<prefix>/ of the user's home folder.
// Every line opens the file for appending, writes once and closes it, so the log is complete at
// any moment.
//
// Threads: `enabled` is atomic, since it changes while other threads log (the editor switches
// logging off at its end, when a worker kept past close may still log). The names and logPath
// are written only while logging is off, by set-up; the store that turns logging on publishes
// them to every thread that logs afterwards.
class Logger
{
public:
    enum logStatus
    {
        LOG_INFO = 0,
        LOG_ERROR = 1,
    };

    std::string prefix;
    std::string appName;
    std::string version;
    std::string logPath;
    std::atomic<bool> enabled{false};

    // Never destroyed: threads that outlive main (workers kept past the editor's close) may
    // still log while the process runs its exit handlers.
    static Logger* getInstance()
    {
        static Logger* instance = new Logger();
        return instance;
    }

    Logger() : prefix("OV") {}

    // Takes effect once appName, version and prefix are set and a home folder is known. A log
    // folder that cannot be made leaves logging on with lines dropped; a file above 1 MiB is
    // started afresh.
    void createLogPath()
    {
        if (appName.empty() || version.empty() || prefix.empty())
            return;
        const std::string home = homeDirectory();
        if (home.empty())
            return;
        logPath = home + "/Library/Logs/" + prefix;
        struct stat info
        {};
        if (stat(logPath.c_str(), &info) != 0)
            mkdir(logPath.c_str(), 0744);
        logPath += "/" + appName + ".log";
        if (stat(logPath.c_str(), &info) == 0 && info.st_size > 1048576)
            std::remove(logPath.c_str());
        enabled = true;
    }

    // One line "<version> <time> <INFO|ERROR> <text> " and a line feed; every failure is silent.
    void log(logStatus level, const std::string& text)
    {
        if (!enabled)
            return;
        FILE* file = std::fopen(logPath.c_str(), "a");
        if (file == nullptr)
            return;
        std::fprintf(file, "%s %s %s %s %s", version.c_str(), getTimeStamp().c_str(),
                     level == LOG_INFO ? "INFO" : "ERROR", text.c_str(), "\n");
        std::fclose(file);
    }

    // Local time as "%F %T".
    std::string getTimeStamp()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[80];
        const size_t length = std::strftime(text, sizeof(text), "%F %T", &local);
        return std::string(text, length);
    }
};
