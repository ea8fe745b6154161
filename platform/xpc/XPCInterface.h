#pragma once

#include <string>
#include <vector>

// The methods of a protocol as the bus carries them: each method is named by the first part of
// its selector and has the type letters of its arguments and of its reply (XPCTypes.h).
class XPCInterface
{
public:
    struct Method
    {
        std::string name;
        std::string argumentTypes;
        std::string replyTypes;
    };

    XPCInterface() = default;
    XPCInterface(std::string protocolName, std::vector<Method> methods);

    const std::string& protocolName() const { return protocol; }
    const std::vector<Method>& methods() const { return methodList; }
    // Null when the interface has no such method.
    const Method* find(const std::string& name) const;

    // The bus interface and object path under which a service exports the protocol.
    std::string busInterfaceName(const std::string& serviceName) const;
    static std::string objectPath(const std::string& serviceName);
    // The D-Bus introspection document of the protocol's interface.
    std::string introspectionXML(const std::string& serviceName) const;

private:
    std::string protocol;
    std::vector<Method> methodList;
};
