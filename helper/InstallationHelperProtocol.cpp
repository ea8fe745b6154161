/*
 * Describes the helper's bus methods by name, argument letters and reply letters, in one constant
 * table that is built on the first call and returned by reference afterwards.
 */
#include "helper/InstallationHelperProtocol.h"

const XPCInterface& installationHelperInterface()
{
    static const XPCInterface protocol("InstallationHelperProtocol",
                                       {
                                           {kRepairUserDataRightsMethod, "sssssy", "e"},
                                           {kGetVersionMethod, "", "s"},
                                           {kInstallPackageMethod, "ssxxssy", "e"},
                                           {kExchangeAppMethod, "sssssy", "e"},
                                       });
    return protocol;
}
