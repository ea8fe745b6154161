#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/types.h>

// Authorization Services on polkit. A right is a polkit action whose defaults ask for an
// administrator; the rights database is polkit's actions folder (below the system root).
// Statuses are the OSStatus codes of Authorization Services.

using OSStatus = int32_t;
using AuthorizationFlags = uint32_t;

constexpr OSStatus errSecParam = -50;
constexpr OSStatus errAuthorizationSuccess = 0;
constexpr OSStatus errAuthorizationInvalidSet = -60001;
constexpr OSStatus errAuthorizationInvalidRef = -60002;
constexpr OSStatus errAuthorizationInvalidTag = -60003;
constexpr OSStatus errAuthorizationInvalidPointer = -60004;
constexpr OSStatus errAuthorizationDenied = -60005;
constexpr OSStatus errAuthorizationCanceled = -60006;
constexpr OSStatus errAuthorizationInteractionNotAllowed = -60007;
constexpr OSStatus errAuthorizationInternal = -60008;
constexpr OSStatus errAuthorizationExternalizeNotAllowed = -60009;
constexpr OSStatus errAuthorizationInternalizeNotAllowed = -60010;
constexpr OSStatus errAuthorizationInvalidFlags = -60011;
constexpr OSStatus errAuthorizationToolExecuteFailure = -60031;
constexpr OSStatus errAuthorizationToolEnvironmentError = -60032;

constexpr AuthorizationFlags kAuthorizationFlagDefaults = 0;
constexpr AuthorizationFlags kAuthorizationFlagInteractionAllowed = 1 << 0;
constexpr AuthorizationFlags kAuthorizationFlagExtendRights = 1 << 1;
constexpr AuthorizationFlags kAuthorizationFlagPartialRights = 1 << 2;
constexpr AuthorizationFlags kAuthorizationFlagDestroyRights = 1 << 3;
constexpr AuthorizationFlags kAuthorizationFlagPreAuthorize = 1 << 4;

// The rule that asks the user to authenticate as an administrator (polkit's auth_admin).
constexpr const char* kAuthorizationRuleAuthenticateAsAdmin = "authenticate-admin";

constexpr size_t kAuthorizationExternalFormLength = 32;

struct AuthorizationExternalForm
{
    char bytes[kAuthorizationExternalFormLength];
};

struct AuthorizationItem
{
    const char* name;
    size_t valueLength;
    void* value;
    uint32_t flags;
};

struct AuthorizationItemSet
{
    uint32_t count;
    AuthorizationItem* items;
};

using AuthorizationRights = AuthorizationItemSet;
using AuthorizationEnvironment = AuthorizationItemSet;

struct AuthorizationOpaqueRef;
using AuthorizationRef = AuthorizationOpaqueRef*;

// The process on the other end of a bus call, as the bus reports it (never as the caller says).
// `interactive` is the call's interactive-authorization flag: only then may polkit ask the user.
struct AuthorizationCaller
{
    std::string busName;
    pid_t pid = 0;
    uid_t uid = 0;
    uint64_t startTime = 0;
    bool interactive = false;
};

// A reference for the calling process; rights and environment are not used (no rights are
// granted up front).
OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                             AuthorizationFlags flags, AuthorizationRef* authorization);
OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);

// The 32 bytes name the creating process (id, start time, user) and carry a random nonce.
OSStatus AuthorizationMakeExternalForm(AuthorizationRef authorization, AuthorizationExternalForm* externalForm);

// The helper's side: a form that names another process than `caller` is refused with
// errAuthorizationInvalidRef. The reference asks polkit about `caller`'s bus name.
OSStatus AuthorizationCreateFromExternalForm(const AuthorizationExternalForm* externalForm,
                                             const AuthorizationCaller& caller, AuthorizationRef* authorization);

// Asks polkit for every right of the set, for the caller of a reference made from an external
// form; a reference of this process asks about this process. User interaction only with
// kAuthorizationFlagInteractionAllowed and an interactive caller. No polkit reachable: refused.
// `authorizedRights` must be null (granted rights are never returned).
OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights);

struct AuthorizationRightDefinition
{
    std::string rule;
    std::string description;
};

// errAuthorizationDenied when the right does not exist; `definition` may be null.
OSStatus AuthorizationRightGet(const char* rightName, AuthorizationRightDefinition* definition);

// Creates or replaces a right. Needs root: another user goes through pkexec and the bundle's
// `security` command, which asks polkit for an administrator. `bundle` must be null; the
// description is stored as given (no translations), `tableName` is not used.
OSStatus AuthorizationRightSet(AuthorizationRef authorization, const char* rightName, const char* rule,
                               const char* description, const void* bundle, const char* tableName);

// Removes a right; errAuthorizationDenied when it does not exist or cannot be removed.
OSStatus AuthorizationRightRemove(AuthorizationRef authorization, const char* rightName);

// Runs a tool as root through pkexec with an argument vector, after polkit asked for an
// administrator; waits for it. A system root (OV_SYSTEM_ROOT) goes with it. `communicationsPipe`
// must be null.
OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags options, char* const* arguments,
                                            FILE** communicationsPipe);
