/*
 * Answers authorization requests by turning them into polkit checks and polkit action files. A
 * reference holds a process identity as a 32-byte form: one process creates and exports it,
 * another rebuilds a reference from it once the form matches the caller that the bus reported.
 * Rights are then checked one at a time, each check blocking on a private main context until
 * polkit answers or a timer cancels it. The rights database is a folder with one policy file per
 * right, written directly by root and otherwise through pkexec and the bundle's command, which
 * comes back into the same function as root.
 */
#include "platform/security/Authorization.h"

#include "platform/foundation/ChildProcess.h"
#include "platform/foundation/FileReplacement.h"
#include "platform/foundation/SystemRoot.h"
#include "platform/security/BundleCommands.h"
#include "platform/security/ProcessIdentity.h"

#include <polkit/polkit.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include <sys/random.h>
#include <unistd.h>

struct AuthorizationOpaqueRef
{
    // Layout: bytes 0-3 the magic, 4-7 the process id, 8-15 its start time, 16-19 the user id,
    // 20-31 the random nonce, with the numbers in big-endian order. Writer and reader use these
    // offsets as literals, so a change must be made in both, and the sum must stay at 32.
    AuthorizationExternalForm form{};
    // Made from another process's external form: checks ask about `caller`, not this process.
    bool external = false;
    // For a local reference `busName` stays empty, as the subject is then built from pid, start
    // time and uid. An external one must have a bus name.
    AuthorizationCaller caller;
};

// Four bytes without a terminating zero, so they are copied and compared by length and never as a
// C string.
static const char formMagic[4] = {'O', 'V', 'A', '1'};

// Writes the lowest `bytes` bytes of the value, last byte first; higher bits are dropped. The
// value 258 in 4 bytes becomes 0, 0, 1, 2.
static void putBigEndian(char* out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
}

static uint64_t getBigEndian(const char* in, int bytes)
{
    uint64_t value = 0;
    // The cast to uint8_t matters where char is signed: a byte 0xff would otherwise widen to -1
    // and set all the higher bits of the sum.
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<uint8_t>(in[i]);
    return value;
}

// Right names become file names in the actions folder: letters, digits, '.', '-' and '_' only.
static bool isValidRightName(const char* name)
{
    // Refusing a leading dot keeps out hidden files and the names "." and "..". With '/' not
    // allowed further down, a name cannot lead out of the actions folder.
    if (name == nullptr || name[0] == '\0' || name[0] == '.')
        return false;
    // With ".policy" added, the longest name gives 207 bytes, below the 255 that Linux file
    // systems commonly allow for one file name.
    const size_t length = std::strlen(name);
    if (length > 200)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                             || c == '-' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

// The name goes into the path unchanged, so callers must have passed it through isValidRightName
// first.
static std::string rightPath(const char* name)
{
    return systemRootPath("/usr/share/polkit-1/actions/") + name + ".policy";
}

struct RuleMapping
{
    const char* rule;
    const char* polkitResult;
};

// Read in both directions, so rules and polkit results must each stay unique; with a duplicate the
// first entry would win.
static const RuleMapping ruleMappings[] = {
    {kAuthorizationRuleAuthenticateAsAdmin, "auth_admin"},
    {"authenticate-session-owner", "auth_self"},
    {"allow", "yes"},
    {"deny", "no"},
};

static std::string polkitResultForRule(const std::string& rule)
{
    for (const RuleMapping& mapping : ruleMappings) {
        if (rule == mapping.rule)
            return mapping.polkitResult;
    }
    // Empty means an unknown rule, which AuthorizationRightSet turns into errSecParam before
    // anything is written or a password is asked for.
    return {};
}

static std::string ruleForPolkitResult(const std::string& result)
{
    for (const RuleMapping& mapping : ruleMappings) {
        if (result == mapping.polkitResult)
            return mapping.rule;
    }
    // A policy file may hold a result that is not in the table, such as polkit's
    // "auth_admin_keep". The right still exists then, and its rule is reported as empty.
    return {};
}

// Works character by character, so the '&' of an entity just added is not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c".
static std::string escapeXML(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        default: result += c;
        }
    }
    return result;
}

static std::string unescapeXML(std::string text)
{
    // The ampersand must come last. The stored text "&amp;lt;" stands for the literal "&lt;";
    // decoding "&amp;" first would produce "&lt;" and the next pass would turn that into "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        // The search resumes behind the character just put in, so "&amp;amp;" yields "&amp;" and
        // is not decoded a second time.
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::strlen(entity), character);
    }
    return text;
}

// Plain text search, not an XML parser: it takes the first element with exactly this tag, without
// attributes, and returns empty when either tag is absent. Descriptions written by writeRightFile
// cannot fake a tag because their '<' is escaped.
static std::string elementText(const std::string& document, const std::string& element)
{
    const std::string open = "<" + element + ">";
    const std::string close = "</" + element + ">";
    const size_t start = document.find(open);
    if (start == std::string::npos)
        return {};
    const size_t end = document.find(close, start + open.size());
    if (end == std::string::npos)
        return {};
    return unescapeXML(document.substr(start + open.size(), end - start - open.size()));
}

// The start of a command line that runs a tool as root through pkexec. pkexec clears the
// environment; a sandboxed system root is handed on through env, so that the tool works inside
// it as well.
static std::vector<std::string> throughPkexec(const std::string& tool)
{
    std::vector<std::string> command = {"/usr/bin/pkexec"};
    const std::string root = systemRoot();
    // With a root of /tmp/r and the tool /x/security the command is pkexec, env,
    // OV_SYSTEM_ROOT=/tmp/r, /x/security; without a root the env step is left out. Callers append
    // the tool's own arguments at the end.
    if (!root.empty())
        command.insert(command.end(), {"/usr/bin/env", "OV_SYSTEM_ROOT=" + root});
    command.push_back(tool);
    return command;
}

// pkexec's own exit codes: 126 the user dismissed or was refused, 127 no authorization possible.
static OSStatus statusForPkexecExit(int exitCode)
{
    if (exitCode == 0)
        return errAuthorizationSuccess;
    if (exitCode == 126)
        return errAuthorizationCanceled;
    if (exitCode == 127)
        return errAuthorizationDenied;
    // Other codes come from the tool itself or from a failed start, so an exit code of 1 or 2 from
    // the `security` command ends here as well.
    return errAuthorizationToolExecuteFailure;
}

OSStatus AuthorizationCreate(const AuthorizationRights*, const AuthorizationEnvironment*, AuthorizationFlags,
                             AuthorizationRef* authorization)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidPointer;
    // The start time is read before anything is allocated, so this failure needs no cleanup.
    // `*authorization` is written on success only, and the caller then owns the reference until
    // AuthorizationFree.
    uint64_t startTime = 0;
    if (!processStartTime(getpid(), startTime))
        return errAuthorizationInternal;
    auto* reference = new AuthorizationOpaqueRef;
    char* form = reference->form.bytes;
    std::memcpy(form, formMagic, 4);
    putBigEndian(form + 4, static_cast<uint32_t>(getpid()), 4);
    putBigEndian(form + 8, startTime, 8);
    putBigEndian(form + 16, getuid(), 4);
    // A short read counts as failure too, since the rest of the nonce would stay zero.
    if (getrandom(form + 20, 12, 0) != 12) {
        delete reference;
        return errAuthorizationInternal;
    }
    reference->caller.pid = getpid();
    reference->caller.uid = getuid();
    reference->caller.startTime = startTime;
    *authorization = reference;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    delete authorization;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationMakeExternalForm(AuthorizationRef authorization, AuthorizationExternalForm* externalForm)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    if (externalForm == nullptr)
        return errAuthorizationInvalidPointer;
    // A form names the process that created it. A reference rebuilt from such a form speaks for
    // another process and may not be passed on further.
    if (authorization->external)
        return errAuthorizationExternalizeNotAllowed;
    *externalForm = authorization->form;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationCreateFromExternalForm(const AuthorizationExternalForm* externalForm,
                                             const AuthorizationCaller& caller, AuthorizationRef* authorization)
{
    if (externalForm == nullptr || authorization == nullptr)
        return errAuthorizationInvalidPointer;
    const char* form = externalForm->bytes;
    if (std::memcmp(form, formMagic, 4) != 0)
        return errAuthorizationInvalidRef;
    // All three must match. If process 500 exits and its id is reused, the new process has a later
    // start time, so the old form no longer fits it.
    const bool namesCaller = getBigEndian(form + 4, 4) == static_cast<uint32_t>(caller.pid)
                             && getBigEndian(form + 8, 8) == caller.startTime
                             && getBigEndian(form + 16, 4) == caller.uid;
    // newSubject identifies an external caller by bus name alone, so a reference without one could
    // not be checked.
    if (!namesCaller || caller.busName.empty())
        return errAuthorizationInvalidRef;
    auto* reference = new AuthorizationOpaqueRef;
    reference->form = *externalForm;
    reference->external = true;
    reference->caller = caller;
    *authorization = reference;
    return errAuthorizationSuccess;
}

// Returns a new object that the caller must unref. The start time and owner go along with the pid
// so that polkit can tell this process from a later one with the same id.
static PolkitSubject* newSubject(const AuthorizationOpaqueRef& reference)
{
    if (reference.external)
        return polkit_system_bus_name_new(reference.caller.busName.c_str());
    return polkit_unix_process_new_for_owner(reference.caller.pid, reference.caller.startTime,
                                             static_cast<gint>(reference.caller.uid));
}

// Seconds one check may wait for polkit's answer: long enough for an administrator to type a
// password, short enough that a caller whose authentication agent never answers cannot hold a
// check for ever. The build's value; the environment variable of the same name replaces it
// when it holds a whole number of seconds (tests).
static unsigned authorizationTimeout()
{
    const char* text = std::getenv("OV_AUTHORIZATION_TIMEOUT");
    unsigned seconds = 0;
    if (text != nullptr) {
        const char* end = text + std::strlen(text);
        const auto [stop, error] = std::from_chars(text, end, seconds);
        // The whole text must be a positive number in range: "30" gives 30, while "30s", "0",
        // "-5", an empty text or an overflowing number fall back to the build's value.
        if (error == std::errc() && stop == end && seconds > 0)
            return seconds;
    }
    return OV_AUTHORIZATION_TIMEOUT;
}

// One check in flight on a main context of its own.
struct PendingCheck
{
    GCancellable* cancellable = nullptr;
    PolkitAuthorizationResult* result = nullptr;
    GError* error = nullptr;
    bool done = false;
    bool timedOut = false;
};

static void onCheckAnswered(GObject* authority, GAsyncResult* answer, gpointer data)
{
    auto* check = static_cast<PendingCheck*>(data);
    // The finish call hands over either a result or an error, and checkWithinTimeout passes that
    // ownership on to its caller.
    check->result = polkit_authority_check_authorization_finish(POLKIT_AUTHORITY(authority), answer, &check->error);
    check->done = true;
}

// With a cancellable, polkit gives the check a cancellation id and cancels it in polkitd by
// that id, which also ends the authentication dialogue the check had started.
static gboolean onCheckTimeout(gpointer data)
{
    auto* check = static_cast<PendingCheck*>(data);
    // Does not set `done`: the loop goes on until the cancelled call reports back through
    // onCheckAnswered, which still uses the check.
    check->timedOut = true;
    g_cancellable_cancel(check->cancellable);
    return G_SOURCE_REMOVE;
}

// Waits for the answer at most authorizationTimeout() seconds, then cancels the check and
// refuses. The cancellation's own reply may still be queued on the context when it is
// released; GDBus keeps the context alive for it.
static PolkitAuthorizationResult* checkWithinTimeout(PolkitAuthority* authority, PolkitSubject* subject,
                                                     const char* rightName, PolkitCheckAuthorizationFlags flags,
                                                     bool& timedOut, GError** error)
{
    GMainContext* context = g_main_context_new();
    // Must come before the asynchronous call, because GIO delivers the answer to the context that
    // is the thread's default when the call starts. Iterating this private context also keeps the
    // caller's own main loop sources from running during the wait.
    g_main_context_push_thread_default(context);
    PendingCheck check;
    check.cancellable = g_cancellable_new();
    polkit_authority_check_authorization(authority, subject, rightName, nullptr, flags, check.cancellable,
                                         onCheckAnswered, &check);
    GSource* timer = g_timeout_source_new_seconds(authorizationTimeout());
    g_source_set_callback(timer, onCheckTimeout, &check, nullptr);
    g_source_attach(timer, context);
    while (!check.done)
        g_main_context_iteration(context, TRUE);
    // Needed when the answer came first, as the timer still points at the check on this stack.
    // After a timeout the source is already destroyed and a second destroy is harmless. The unref
    // then drops the reference held since creation.
    g_source_destroy(timer);
    g_source_unref(timer);
    g_object_unref(check.cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    timedOut = check.timedOut;
    if (check.error != nullptr)
        g_propagate_error(error, check.error);
    return check.result;
}

static OSStatus checkOneRight(PolkitAuthority* authority, PolkitSubject* subject, const char* rightName,
                              bool interactive)
{
    const PolkitCheckAuthorizationFlags flags =
        interactive ? POLKIT_CHECK_AUTHORIZATION_FLAGS_ALLOW_USER_INTERACTION : POLKIT_CHECK_AUTHORIZATION_FLAGS_NONE;
    GError* error = nullptr;
    bool timedOut = false;
    PolkitAuthorizationResult* result = checkWithinTimeout(authority, subject, rightName, flags, timedOut, &error);
    // Looked at first, since a cancelled check also comes back as an error and would otherwise be
    // reported as an internal failure. Even an answer that arrives together with the timeout is
    // discarded as denied.
    if (timedOut) {
        g_clear_error(&error);
        if (result != nullptr)
            g_object_unref(result);
        return errAuthorizationDenied;
    }
    if (result == nullptr) {
        // Unknown actions and an unreachable daemon both end here: refused.
        const bool unknownRight = error != nullptr && error->domain == POLKIT_ERROR;
        g_clear_error(&error);
        return unknownRight ? errAuthorizationDenied : errAuthorizationInternal;
    }
    // Starts as denied, so an answer that is neither authorized, dismissed nor a challenge is a
    // refusal. A challenge means that authentication could still grant the right.
    OSStatus status = errAuthorizationDenied;
    if (polkit_authorization_result_get_is_authorized(result))
        status = errAuthorizationSuccess;
    else if (polkit_authorization_result_get_dismissed(result))
        status = errAuthorizationCanceled;
    else if (polkit_authorization_result_get_is_challenge(result))
        status = errAuthorizationInteractionNotAllowed;
    g_object_unref(result);
    return status;
}

OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment*, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    if (rights == nullptr || (rights->count > 0 && rights->items == nullptr))
        return errAuthorizationInvalidSet;
    if (authorizedRights != nullptr)
        return errAuthorizationInvalidPointer;
    // All names are checked before polkit is contacted, so a bad third name fails the call without
    // the user having answered a dialogue for the first two.
    for (uint32_t i = 0; i < rights->count; ++i) {
        if (!isValidRightName(rights->items[i].name))
            return errAuthorizationInvalidTag;
    }
    GError* error = nullptr;
    PolkitAuthority* authority = polkit_authority_get_sync(nullptr, &error);
    if (authority == nullptr) {
        g_clear_error(&error);
        return errAuthorizationInternal;
    }
    // For an external reference both the flag given here and the caller's own flag must allow a
    // dialogue; for a local one the flag is enough.
    const bool interactive = (flags & kAuthorizationFlagInteractionAllowed) != 0
                             && (!authorization->external || authorization->caller.interactive);
    PolkitSubject* subject = newSubject(*authorization);
    OSStatus status = errAuthorizationSuccess;
    // Stops at the first right that is not granted and returns its status; later rights are not
    // asked about. A set with a count of 0 succeeds once the authority has been obtained.
    for (uint32_t i = 0; i < rights->count && status == errAuthorizationSuccess; ++i)
        status = checkOneRight(authority, subject, rights->items[i].name, interactive);
    g_object_unref(subject);
    g_object_unref(authority);
    return status;
}

OSStatus AuthorizationRightGet(const char* rightName, AuthorizationRightDefinition* definition)
{
    if (!isValidRightName(rightName))
        return errSecParam;
    std::ifstream file(rightPath(rightName));
    if (!file)
        return errAuthorizationDenied;
    const std::string document((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (definition != nullptr) {
        // Only allow_active is read. writeRightFile stores the same result in all three defaults,
        // so for its files this gives back the rule that was set.
        definition->rule = ruleForPolkitResult(elementText(document, "allow_active"));
        definition->description = elementText(document, "message");
    }
    return errAuthorizationSuccess;
}

// The right's name goes into the XML unescaped, which holds only because isValidRightName admits
// no markup characters; the free description has to be escaped.
static OSStatus writeRightFile(const char* rightName, const std::string& polkitResult, const std::string& description)
{
    const std::string path = rightPath(rightName);
    // An error here is not reported by itself: without the folder the replacement below cannot
    // succeed, and the caller gets errAuthorizationDenied.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const std::string text = escapeXML(description);
    std::ostringstream policy;
    policy << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE policyconfig PUBLIC \"-//freedesktop//DTD PolicyKit Policy Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd\">\n"
              "<policyconfig>\n"
              "  <action id=\""
           << rightName
           << "\">\n"
              "    <description>"
           << text
           << "</description>\n"
              "    <message>"
           << text
           << "</message>\n"
              "    <defaults>\n"
              "      <allow_any>"
           << polkitResult
           << "</allow_any>\n"
              "      <allow_inactive>"
           << polkitResult
           << "</allow_inactive>\n"
              "      <allow_active>"
           << polkitResult
           << "</allow_active>\n"
              "    </defaults>\n"
              "  </action>\n"
              "</policyconfig>\n";
    // polkitd never reads half a file, and nothing planted beside it is written through.
    return replaceFileContents(path, policy.str(), 0644) ? errAuthorizationSuccess : errAuthorizationDenied;
}

OSStatus AuthorizationRightSet(AuthorizationRef authorization, const char* rightName, const char* rule,
                               const char* description, const void* bundle, const char*)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    if (!isValidRightName(rightName) || rule == nullptr || bundle != nullptr)
        return errSecParam;
    const std::string polkitResult = polkitResultForRule(rule);
    if (polkitResult.empty())
        return errSecParam;
    const std::string text = description != nullptr ? description : "";
    // This branch also ends the round trip through pkexec: the `security` command started below
    // calls this function again, now as root, and writes the file.
    if (geteuid() == 0)
        return writeRightFile(rightName, polkitResult, text);
    const std::string tool = bundleCommandPath("security");
    // Tested before pkexec starts, so a missing command gets its own status and the user is not
    // asked for a password in vain.
    if (tool.empty() || access(tool.c_str(), X_OK) != 0)
        return errAuthorizationToolEnvironmentError;
    std::vector<std::string> command = throughPkexec(tool);
    // The rule is passed by its own name, as the command translates it again. The text is added
    // even when empty, because the command accepts a write only with exactly five arguments.
    command.insert(command.end(), {"authorizationdb", "write", rightName, rule, text});
    return statusForPkexecExit(runChildProcess(command));
}

OSStatus AuthorizationRightRemove(AuthorizationRef authorization, const char* rightName)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    if (!isValidRightName(rightName))
        return errSecParam;
    // Runs with the caller's own permissions and does not go through pkexec. remove returns false
    // both for a file that does not exist and for one that cannot be deleted, hence one status for
    // both; the error_code overload keeps it from throwing.
    std::error_code error;
    if (!std::filesystem::remove(rightPath(rightName), error))
        return errAuthorizationDenied;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool, AuthorizationFlags,
                                            char* const* arguments, FILE** communicationsPipe)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    // An absolute path means that no search path decides which program runs as root.
    if (pathToTool == nullptr || pathToTool[0] != '/' || communicationsPipe != nullptr)
        return errAuthorizationInvalidPointer;
    std::vector<std::string> command =
        geteuid() != 0 ? throughPkexec(pathToTool) : std::vector<std::string>{pathToTool};
    // The list ends at its null pointer, as with argv; a null `arguments` adds nothing.
    for (char* const* argument = arguments; argument != nullptr && *argument != nullptr; ++argument)
        command.emplace_back(*argument);
    const int exitCode = runChildProcess(command);
    if (exitCode < 0)
        return errAuthorizationToolExecuteFailure;
    return geteuid() != 0 ? statusForPkexecExit(exitCode) : errAuthorizationSuccess;
}
