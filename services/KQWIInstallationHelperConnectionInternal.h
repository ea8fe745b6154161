#pragma once

#include "base/Logger.h"

#include <string>

// Shared by the helper client's source files.

// Set while a handler of a connection runs on that connection's queue, where the connection must
// not be destroyed (its destructor waits for that very queue).
extern thread_local bool onConnectionQueue;

struct QueueScope
{
    QueueScope() { onConnectionQueue = true; }
    ~QueueScope() { onConnectionQueue = false; }
};

inline void helperClientLogInfo(const std::string& text)
{
    Logger::getInstance()->log(Logger::LOG_INFO, text);
}

inline void helperClientLogError(const std::string& text)
{
    Logger::getInstance()->log(Logger::LOG_ERROR, text);
}
