#include "helper/InstallationHelperProtocol.h"

// Never destroyed: a client's start-up thread that outlives main may still read it while the
// process runs its exit handlers.
const XPCInterface& installationHelperInterface()
{
    static const XPCInterface* protocol =
        new XPCInterface("InstallationHelperProtocol", {
                                                           {kRepairUserDataRightsMethod, "sssssy", "e"},
                                                           {kGetVersionMethod, "", "s"},
                                                           {kInstallPackageMethod, "ssxxssy", "e"},
                                                           {kExchangeAppMethod, "sssssy", "e"},
                                                       });
    return *protocol;
}
