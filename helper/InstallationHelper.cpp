/*
 * Serves the helper's commands to callers on the bus. A connection is accepted when the caller
 * meets one of the code requirements read from the embedded information list; handleCall then
 * unpacks the arguments and picks the method. The three commands that change files share one path:
 * checkAuthorization first, then commandMutex, with the user name and folders compared with what
 * the system reports about the caller before files are touched. The perform functions hold those
 * comparisons for the exchange and the repair. Each outcome goes back as one XPCError, nil for
 * success.
 */
#include "helper/InstallationHelper.h"

#include "helper/HelperFileOperations.h"
#include "helper/InstallationHelperProtocol.h"
#include "helper/InstallationHelperShared.h"
#include "base/KQData.h"
#include "base/KQWIDataHelper.h"
#include "base/Logger.h"
#include "platform/foundation/GuardedFolder.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemRoot.h"
#include "platform/security/Authorization.h"

#include <cstring>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>

static const char* const kHelperDomain = kInstallationHelperServiceName;

// A failure the helper words itself. The code is -1 in every case, so only the title and the
// reason tell one failure from another.
static XPCError commandFailure(const std::string& title, const std::string& detail)
{
    XPCError error;
    error.domain = kHelperDomain;
    error.code = -1;
    error.userInfo[NSLocalizedDescriptionKey] = title;
    error.userInfo[NSLocalizedFailureReasonErrorKey] = detail;
    return error;
}

// Carries an authorization status as the code, with no texts of its own. Both callers pass a
// status other than success.
static XPCError statusError(OSStatus status)
{
    XPCError error;
    error.domain = NSOSStatusErrorDomain;
    error.code = status;
    return error;
}

static void logInfo(const std::string& text)
{
    Logger::getInstance()->log(Logger::LOG_INFO, text);
}

static void logError(const std::string& text)
{
    Logger::getInstance()->log(Logger::LOG_ERROR, text);
}

// A lone "/" survives: "/home/u//" becomes "/home/u", while "/" stays as it is. The size test
// comes before back(), which must not be called on an empty string.
static std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The user a command names, accepted only when it is the caller's own user as the bus reports
// it; its home folder, as the system knows it, comes along.
struct NamedUser
{
    uid_t uid = 0;
    std::string home;
};

// Looks the name up in the system's user database and compares the uid found there with the one
// the bus reports. An account without a home folder is refused too, because the path checks that
// follow compare against `user.home`.
static bool namedUserIsCaller(const std::string& userName, const XPCCaller& caller, NamedUser& user)
{
    if (userName.empty())
        return false;
    passwd entry{};
    passwd* found = nullptr;
    // getpwnam_r stores the strings of `entry` in this buffer, so pw_dir dies with it and the home
    // is copied into a std::string below. An entry too large for the buffer makes the call fail,
    // and the name is refused.
    std::vector<char> buffer(16384);
    // An unknown name can return 0 and leave `found` null, so both are tested before pw_uid is
    // read.
    if (getpwnam_r(userName.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_uid != caller.uid)
        return false;
    user.uid = found->pw_uid;
    user.home = withoutTrailingSlashes(found->pw_dir != nullptr ? found->pw_dir : "");
    return !user.home.empty();
}

// The user's home as the system knows it, or the same folder below the system root (where a
// sandboxed system keeps its users' homes).
static bool isUsersHome(const std::string& path, const NamedUser& user)
{
    // Apart from trailing slashes the comparison is by exact text: for the home "/home/u",
    // "/home/u/" matches and "/home/./u" does not.
    const std::string candidate = withoutTrailingSlashes(path);
    return candidate == user.home || candidate == withoutTrailingSlashes(systemRootPath(user.home));
}

static bool liesInUsersHome(const std::string& path, const NamedUser& user)
{
    // Strictly inside, so the home folder itself does not count and can't be handed over as a
    // whole by a repair.
    return HelperFileOperations::isInside(path, user.home)
           || HelperFileOperations::isInside(path, systemRootPath(user.home));
}

// The caller's own application bundle, from the executable the kernel reports for it:
// "<folder>/<name>/Contents/...". False for a caller outside a bundle.
static bool callersBundle(const XPCCaller& caller, std::string& folder, std::string& name)
{
    // For "/Applications/Kit.app/Contents/MacOS/Kit" the bundle is "/Applications/Kit.app", the
    // folder "/Applications/" and the name "Kit.app". The last "/Contents/" counts, so an
    // executable of a bundle nested in another one yields the inner bundle.
    const std::string& executable = caller.executablePath;
    const size_t contents = executable.rfind("/Contents/");
    if (contents == std::string::npos || contents == 0)
        return false;
    const std::string bundle = executable.substr(0, contents);
    const size_t slash = bundle.rfind('/');
    if (slash == std::string::npos)
        return false;
    // The slash stays with the folder, so folder + name gives the bundle path again without a
    // separator.
    folder = bundle.substr(0, slash + 1);
    name = bundle.substr(slash + 1);
    return HelperFileOperations::isPlainAbsolutePath(bundle) && HelperFileOperations::isPlainName(name);
}

static bool isCallersAppFolder(const std::string& appPath, const XPCCaller& caller)
{
    std::string folder;
    std::string name;
    // The folder is joined with a bundle name as it is, so it must end with "/".
    return callersBundle(caller, folder, name) && !appPath.empty() && appPath.back() == '/'
           && withoutTrailingSlashes(appPath) == withoutTrailingSlashes(folder);
}

// The name must equal the one in the executable's path letter by letter, upper and lower case
// included.
static bool isCallersBundle(const std::string& appPath, const std::string& appName, const XPCCaller& caller)
{
    std::string folder;
    std::string name;
    return callersBundle(caller, folder, name) && isCallersAppFolder(appPath, caller) && appName == name;
}

// Changes A to Z only. The bytes of other UTF-8 characters stay as they are, and the result does
// not depend on the locale.
static std::string lowerASCII(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The name the application gives its replaced bundle (the client's WIAutoUpdate rule): lower
// case, a final ".app" becoming "_old.app". The helper accepts no other old name.
static std::string oldBundleName(const std::string& appName)
{
    // "OV-Kitloom.app" gives "ov-kitloom_old.app" and "Tool" gives "tool_old". The length is
    // tested first because name.size() - suffix.size() would wrap around for a shorter name.
    const std::string name = lowerASCII(appName);
    const std::string suffix = ".app";
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name.substr(0, name.size() - suffix.size()) + "_old.app";
    return name + "_old";
}

// An entry another user owns is never renamed, given away or removed; root's own may be (an
// application that root installed for everyone).
static bool isCallersOrRoots(const std::string& path, const XPCCaller& caller)
{
    // An entry whose owner can't be read, such as a missing one, gives false: the caller of this
    // function needs an entry that exists.
    uid_t owner = 0;
    return HelperFileOperations::ownerOf(path, owner) && (owner == caller.uid || owner == 0);
}

// Differs from isCallersOrRoots only when no owner can be read: that passes here, since a name not
// yet in use is what the rename hopes to find.
static bool isFreeOrCallersOrRoots(const std::string& path, const XPCCaller& caller)
{
    uid_t owner = 0;
    return !HelperFileOperations::ownerOf(path, owner) || owner == caller.uid || owner == 0;
}

InstallationHelper::InstallationHelper(const std::string& infoPlist, const std::string& launchdPlist)
    : listenerObject(std::make_unique<XPCListener>(kInstallationHelperServiceName))
{
    listenerObject->setDelegate(this);
    listenerObject->setExportedInterface(installationHelperInterface());

    // Requirements that don't parse are left out. If none remains, or the list itself can't be
    // parsed, authorizedClients stays empty and shouldAcceptNewConnection turns everyone away.
    PropertyList info;
    if (info.parse(infoPlist)) {
        for (const std::string& text : info.getStringArray({"SMAuthorizedClients"})) {
            XPCCodeRequirement requirement;
            if (requirement.parse(text))
                authorizedClients.push_back(requirement);
        }
    }
    // The launchd list must declare this very service under MachServices with the value true.
    // Otherwise the clients gathered above are dropped: the helper still starts but accepts no
    // connection.
    PropertyList launchd;
    bool machService = false;
    if (!launchd.parse(launchdPlist) || !launchd.getBool({"MachServices", kInstallationHelperServiceName}, machService)
        || !machService)
        authorizedClients.clear();

    Logger* logger = Logger::getInstance();
    logger->appName = kInstallationHelperServiceName;
    logger->createLogPath();
    logger->version = kInstallationHelperVersion;
    logger->createLogPath();
    std::string banner = "\n";
    for (int i = 0; i < 24; ++i)
        banner += ". ";
    logInfo(banner + "\nHelper tool started");
}

InstallationHelper::~InstallationHelper() = default;

int InstallationHelper::run()
{
    // run() returns when its loop ends; if resume() fails, the loop is never entered. The exit
    // value is the same on both paths.
    if (listenerObject->resume())
        listenerObject->run();
    return 1;
}

bool InstallationHelper::shouldAcceptNewConnection(XPCListener& listener, const XPCCaller& caller)
{
    if (&listener != listenerObject.get())
        return false;
    // One satisfied requirement is enough. With an empty list the loop does nothing and the
    // refusal below applies.
    for (const XPCCodeRequirement& requirement : authorizedClients) {
        if (requirement.isSatisfiedBy(caller))
            return true;
    }
    logError("shouldAcceptNewConnection(): client " + caller.executablePath + " does not meet the requirement");
    return false;
}

// Turns a bus call into a method call. The lambdas hold `arguments` and `reply` by reference,
// which works because each method called here answers before it returns; one that kept its
// callback for later would need copies.
void InstallationHelper::handleCall(const XPCCaller& caller, const std::string& method,
                                    const std::vector<XPCValue>& arguments, XPCReply reply)
{
    // The listener checked the arguments against the method's letters.
    auto text = [&arguments](size_t i) -> const std::string& { return std::get<std::string>(arguments[i]); };
    auto number = [&arguments](size_t i) { return std::get<int64_t>(arguments[i]); };
    auto bytes = [&arguments](size_t i) -> const std::vector<uint8_t>& {
        return std::get<std::vector<uint8_t>>(arguments[i]);
    };
    auto errorReply = [&reply](const XPCError& error) { reply({error}); };

    if (method == kGetVersionMethod) {
        getVersionWithReply([&reply](const std::string& version) { reply({version}); });
    } else if (method == kRepairUserDataRightsMethod) {
        // The indexes follow the letters in installationHelperInterface(): "sssssy" means texts at
        // 0 to 4 and bytes at 5. Letters and indexes must change together, since std::get throws
        // when the type differs.
        repairUserDataRights(caller, text(0), text(1), text(2), text(3), text(4), bytes(5), errorReply);
    } else if (method == kInstallPackageMethod) {
        // "ssxxssy": texts at 0 and 1, size and offset as numbers at 2 and 3, texts again at 4 and
        // 5, the authorization at 6.
        installPackageWithReply(caller, text(0), text(1), number(2), number(3), text(4), text(5), bytes(6), errorReply);
    } else if (method == kExchangeAppMethod) {
        exchangeAppWithReply(caller, text(0), text(1), text(2), text(3), text(4), bytes(5), errorReply);
    }
}

// Rebuilds the client's authorization reference from its external form, binds it to the caller's
// identity and asks for the right of `command`. Each failure on the way ends as a status in the
// returned error, and all of them share one log line.
XPCError InstallationHelper::checkAuthorization(const std::vector<uint8_t>& authorization, const std::string& command,
                                                const XPCCaller& caller)
{
    XPCError error;
    // The copy below reads a fixed number of bytes, so a blob of another length is answered with
    // errSecParam before it is touched.
    if (authorization.size() != kAuthorizationExternalFormLength) {
        error = statusError(errSecParam);
    } else {
        AuthorizationExternalForm form;
        std::memcpy(form.bytes, authorization.data(), sizeof form.bytes);
        // The identity comes from `caller`, not from the message. The start time goes with the pid
        // because the system may give the same pid to a later process.
        AuthorizationCaller subject;
        subject.busName = caller.busName;
        subject.pid = caller.pid;
        subject.uid = caller.uid;
        subject.startTime = caller.startTime;
        subject.interactive = caller.interactive;
        AuthorizationRef reference = nullptr;
        OSStatus status = AuthorizationCreateFromExternalForm(&form, subject, &reference);
        if (status == errAuthorizationSuccess) {
            // A command missing from the table gets an empty right, which the conditional below
            // turns into a denial without asking anybody.
            const std::string right = Common::authorizationRightForCommand(command);
            // The item points into the buffer of `right`, which must therefore stay alive and
            // unchanged until AuthorizationCopyRights has returned.
            AuthorizationItem item = {right.c_str(), 0, nullptr, 0};
            AuthorizationRights rights = {1, &item};
            // polkit may ask the user, who may never answer: the wait holds no worker that
            // others need, only one of the caller's own calls.
            const XPCListener::WaitWithoutWorker waiting;
            status = right.empty() ? errAuthorizationDenied
                                   : AuthorizationCopyRights(
                                       reference, &rights, nullptr,
                                       kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights, nullptr);
        }
        // Reached whether the right was granted, refused or never asked for. The reference starts
        // as null, so it is freed only when one was created.
        if (reference != nullptr)
            AuthorizationFree(reference, kAuthorizationFlagDefaults);
        if (status != errAuthorizationSuccess)
            error = statusError(status);
    }
    if (!error.isNil())
        logError("Authorisation check failed!");
    return error;
}

void InstallationHelper::getVersionWithReply(const VersionReply& reply)
{
    reply(kInstallationHelperVersion);
    logInfo("Version requested.");
}

void InstallationHelper::installPackageWithReply(const XPCCaller& caller, const std::string& packagePath,
                                                 const std::string& rootPath, int64_t size, int64_t offset,
                                                 const std::string& userName, const std::string& homeDir,
                                                 const std::vector<uint8_t>& authorization, const ErrorReply& reply)
{
    // Comes before the lock because it may wait for the user; a caller who leaves the prompt open
    // must not hold up the others' commands.
    XPCError error = checkAuthorization(authorization, kInstallPackageSelector, caller);
    if (!error.isNil()) {
        reply(error);
        return;
    }
    NamedUser user;
    // The order of the two tests matters: isUsersHome compares with `user.home`, which
    // namedUserIsCaller fills in.
    if (!namedUserIsCaller(userName, caller, user) || !isUsersHome(homeDir, user)) {
        reply(commandFailure("Installation refused", "The user and home folder must be the caller's own."));
        return;
    }
    // Held until the function returns, so the early return and the final reply both happen under
    // the lock.
    std::lock_guard<std::mutex> guard(commandMutex);
    // The texts are this command's own: a failure that sets none must not answer with those of
    // an earlier command, perhaps another caller's.
    KQWIDataHelper::lastErrorStr1.clear();
    KQWIDataHelper::lastErrorStr2.clear();
    KQData image;
    // A size below 1 means the whole file, and the offset is then ignored: size 0 with offset 512
    // reads from the start, size 4096 with offset 512 asks for 4096 bytes from there. The cast
    // loses no sign because the size is at least 1 in that branch.
    const bool read = size < 1 ? image.read(packagePath.c_str(), 0)
                               : image.readPartial(packagePath.c_str(), static_cast<uint64_t>(size), offset);
    if (!read) {
        reply(commandFailure("Couldn't read package file.", packagePath));
        return;
    }
    // These are static members shared by all commands, so they are set under the lock and before
    // the installation starts. The home is passed on as the caller wrote it, in either of the two
    // forms isUsersHome accepts.
    KQWIDataHelper::currentUser = userName;
    KQWIDataHelper::currentHomeDir = homeDir;
    // `error` is still nil here, because the check at the top returned otherwise; a successful
    // installation therefore answers with nil.
    if (!KQWIDataHelper::installPackage(image.getPtr(), image.getSize(), rootPath))
        error = commandFailure(KQWIDataHelper::lastErrorStr1, KQWIDataHelper::lastErrorStr2);
    image.dealloc();
    reply(error);
}

// Renames the running bundle to its old name, then installs the verified update package into the
// application folder. A failure after the rename is not undone: the bundle stays under the old
// name.
static bool exchangeApp(const std::string& packagePath, const std::string& appName, const std::string& oldAppName,
                        const std::string& appPath)
{
    // Plain joining relies on `appPath` ending in "/", which isCallersAppFolder has required. A
    // directory can replace only an empty directory, so a filled bundle already under the old name
    // makes the rename fail with nothing changed.
    if (std::rename((appPath + appName).c_str(), (appPath + oldAppName).c_str()) != 0)
        return false;
    KQData image;
    image.read(packagePath.c_str(), 0);
    if (!KQWIDataHelper::verifyPackage(image.getPtr(), image.getSize()))
        return false;
    return KQWIDataHelper::installPackage(image.getPtr(), image.getSize(), appPath);
}

// Expects the authorization to be granted and commandMutex to be held. The names are compared
// first, then the folder and the owners on disk, and only then is anything renamed. The running
// bundle must exist, whereas the old name may be free.
static XPCError performExchange(const XPCCaller& caller, const std::string& packagePath, const std::string& appName,
                                const std::string& oldAppName, const std::string& appPath, const std::string& userName)
{
    NamedUser user;
    if (!namedUserIsCaller(userName, caller, user) || !isCallersBundle(appPath, appName, caller)
        || oldAppName != oldBundleName(appName))
        return commandFailure("App exchanging failed", "The application bundle must be the caller's own.");
    // Nobody else may be able to put or swap an entry where root renames and installs.
    if (!isGuardedFolder(appPath, caller.uid) || !isCallersOrRoots(appPath + appName, caller)
        || !isFreeOrCallersOrRoots(appPath + oldAppName, caller))
        return commandFailure("App exchanging failed", "The application folder must be private to the caller.");
    if (!exchangeApp(packagePath, appName, oldAppName, appPath))
        return commandFailure("App exchanging failed", "");
    // What the helper renamed and installed, and nothing else, goes to the user.
    HelperFileOperations::giveTreeToUser(appPath + appName, user.uid);
    HelperFileOperations::giveTreeToUser(appPath + oldAppName, user.uid);
    return {};
}

void InstallationHelper::exchangeAppWithReply(const XPCCaller& caller, const std::string& packagePath,
                                              const std::string& appName, const std::string& oldAppName,
                                              const std::string& appPath, const std::string& userName,
                                              const std::vector<uint8_t>& authorization, const ErrorReply& reply)
{
    XPCError error = checkAuthorization(authorization, kExchangeAppSelector, caller);
    // Created unlocked and locked only after a granted authorization, so a refused call is
    // answered without waiting for a running command. It is declared outside the block to keep the
    // lock through the reply and the log line.
    std::unique_lock<std::mutex> guard(commandMutex, std::defer_lock);
    if (error.isNil()) {
        guard.lock();
        error = performExchange(caller, packagePath, appName, oldAppName, appPath, userName);
    }
    reply(error);
    logInfo("OV-Kitloom app bundle exchange requested.");
}

// The listed name of the folder's first entry whose lower-case name is `lowerName`; empty when
// there is none. `listed` is false when the folder cannot be opened.
static std::string listedName(const std::string& folder, const std::string& lowerName, bool& listed)
{
    // Needed because the old name is lower case by rule while the entry on disk may be spelled
    // otherwise: a search for "ov-kitloom_old.app" finds "OV-Kitloom_old.app" and returns that
    // spelling. `lowerName` must already be lower case, as only the listed side is converted.
    DIR* listing = opendir(folder.c_str());
    listed = listing != nullptr;
    if (listing == nullptr)
        return {};
    std::string found;
    while (dirent* entry = readdir(listing)) {
        if (lowerASCII(entry->d_name) == lowerName) {
            // Copied because d_name belongs to the directory stream and is gone after closedir().
            found = entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found;
}

// Expects the authorization to be granted and commandMutex to be held. Hands the two data folders
// to the user, then removes the old bundle if the application folder lists one.
static XPCError performRepair(const XPCCaller& caller, const std::string& dataCachePath,
                              const std::string& savedStatePath, const std::string& appPath,
                              const std::string& oldAppName, const std::string& userName)
{
    NamedUser user;
    std::string appFolder;
    std::string appName;
    // All comparisons come before the first change. callersBundle must stand ahead of the old-name
    // test because it supplies `appName`; an empty old name is accepted and means that there is
    // nothing to remove.
    if (!namedUserIsCaller(userName, caller, user) || !liesInUsersHome(dataCachePath, user)
        || !liesInUsersHome(savedStatePath, user) || !isCallersAppFolder(appPath, caller)
        || !callersBundle(caller, appFolder, appName) || (!oldAppName.empty() && oldAppName != oldBundleName(appName)))
        return commandFailure("Repair refused",
                              "The folders must be the caller's own data folders and application folder.");
    // Not undone when a later step fails: the data folders belong to the user even if the answer
    // is that the application folder can't be accessed.
    HelperFileOperations::giveTreeToUser(dataCachePath, user.uid);
    HelperFileOperations::giveTreeToUser(savedStatePath, user.uid);
    // Mode 0744 lets the owner read, write and run the file, and everyone else only read it.
    chmod(systemRootPath("/Library/PrivilegedHelperTools/com.orvanta.ov-installationhelper").c_str(), 0744);
    bool listed = false;
    // No entry has an empty name, so an empty old name removes nothing.
    const std::string oldBundle = listedName(appPath, oldAppName, listed);
    // Tells a folder that can't be opened, which is a failure, from one without an old bundle,
    // which is a success.
    if (!listed) {
        logError("No permissions to access " + appPath);
        return commandFailure("Cannot access " + appPath,
                              "On Mac 10.15 or higher please check \"System "
                              "Preferences->Security&Privacy->Files&Folders\" to allow the KL "
                              "file access");
    }
    // Nothing to remove, so the repair is done and the folder need not be private to the caller.
    if (oldBundle.empty())
        return {};
    // Root removes nothing where another user could have put or swapped the entry, nor an entry
    // of another user's.
    if (!isGuardedFolder(appPath, caller.uid))
        return commandFailure("Repair refused", "The application folder must be private to the caller.");
    // The entry as listed: this file system tells upper from lower case.
    if (isCallersOrRoots(appPath + oldBundle, caller))
        HelperFileOperations::removeTree(appPath + oldBundle);
    // Also reached when the old bundle belongs to another user: it stays where it is and the
    // repair still counts as done.
    return {};
}

void InstallationHelper::repairUserDataRights(const XPCCaller& caller, const std::string& dataCachePath,
                                              const std::string& savedStatePath, const std::string& appPath,
                                              const std::string& oldAppName, const std::string& userName,
                                              const std::vector<uint8_t>& authorization, const ErrorReply& reply)
{
    XPCError error = checkAuthorization(authorization, kRepairUserDataRightsSelector, caller);
    std::unique_lock<std::mutex> guard(commandMutex, std::defer_lock);
    if (error.isNil()) {
        // Taken after the authorization, as in exchangeAppWithReply, and kept until the log line
        // is written.
        guard.lock();
        error = performRepair(caller, dataCachePath, savedStatePath, appPath, oldAppName, userName);
    }
    reply(error);
    logInfo("Repair user data rights on OV-Kitloom app bundle requested.");
}
