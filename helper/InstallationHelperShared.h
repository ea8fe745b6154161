#pragma once

#include "platform/security/Authorization.h"

#include <functional>
#include <map>
#include <string>

// The one table that ties each privileged command of the helper to its authorization right.
// Built once per process; every method may be called from any thread.
class Common
{
public:
    struct CommandInfo
    {
        std::string authRightName;
        std::string authRightDefault;
        std::string authRightDescription;
    };

    // Keyed by the command's full selector.
    static const std::map<std::string, CommandInfo>& commandInfo();
    // The right's name; empty for a command without a right (the version command).
    static std::string authorizationRightForCommand(const std::string& command);
    // Once per right, in the table's order: name, default rule, description.
    static void enumerateRightsUsingBlock(const std::function<void(const std::string& name, const std::string& rule,
                                                                   const std::string& description)>& block);
    // Creates every right the database lacks; existing rights stay as they are. A refusal
    // (the user declines the administrator prompt) creates nothing and is not reported.
    static void setupAuthorizationRights(AuthorizationRef authorization);
};
