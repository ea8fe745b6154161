#pragma once

#include "tests/support/EnvironmentGuard.h"

#include <memory>
#include <string>

// A temporary folder that serves as the system root (OV_SYSTEM_ROOT) and as HOME for the
// lifetime of the object; both variables are restored and the folder is removed afterwards.
class TempRoot
{
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& path() const { return root; }
    // The root joined with an absolute path of the system ("/Library/x" -> "<root>/Library/x").
    std::string at(const std::string& absolutePath) const { return root + absolutePath; }
    const std::string& home() const { return homeDir; }

private:
    std::string root;
    std::string homeDir;
    std::unique_ptr<EnvironmentGuard> rootVariable;
    std::unique_ptr<EnvironmentGuard> homeVariable;
};
