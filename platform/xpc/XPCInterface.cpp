/*
 * Derives the D-Bus names and the introspection document of a protocol from its method table and a
 * service name. busInterfaceName() and objectPath() share busElement(), so client and listener
 * reach the same names from the same service name. introspectionXML() builds on the first of them
 * and adds the control interface.
 */
#include "platform/xpc/XPCInterface.h"

#include "platform/xpc/XPCWireInternal.h"

#include <utility>

XPCInterface::XPCInterface(std::string protocolName, std::vector<Method> methods)
    : protocol(std::move(protocolName))
    , methodList(std::move(methods))
{}

// The pointer leads into methodList, so it is valid only while this object exists and is not
// assigned to.
const XPCInterface::Method* XPCInterface::find(const std::string& name) const
{
    for (const Method& method : methodList) {
        if (method.name == name)
            return &method;
    }
    return nullptr;
}

// Bus names may hold '-', interface names and object paths may not.
static std::string busElement(std::string text)
{
    for (char& c : text) {
        if (c == '-')
            c = '_';
    }
    return text;
}

std::string XPCInterface::busInterfaceName(const std::string& serviceName) const
{
    // With protocol "P", "com.example.my-app" becomes "com.example.my_app.P".
    return busElement(serviceName) + "." + protocol;
}

std::string XPCInterface::objectPath(const std::string& serviceName)
{
    std::string path = "/";
    path += busElement(serviceName);
    // Dots become path separators: "com.example.my-app" gives "/com/example/my_app".
    for (char& c : path) {
        if (c == '.')
            c = '/';
    }
    return path;
}

// One <arg> per type letter; an unknown letter gives none (the codec refuses it anyway).
static std::string argumentsXML(const std::string& types, const char* direction)
{
    std::string xml;
    int index = 0;
    for (const char type : types) {
        // The member's signature is the one-letter tuple's without its parentheses.
        const std::string tuple = xpcTupleSignature(std::string(1, type));
        if (tuple.size() < 2)
            continue;
        // Cutting the first and last character turns "(s)" into "s". The index grows only for
        // letters that yield an argument, so names run a0, a1 without gaps.
        xml += "      <arg name=\"a" + std::to_string(index++) + "\" type=\"" + tuple.substr(1, tuple.size() - 2)
               + "\" direction=\"" + direction + "\"/>\n";
    }
    return xml;
}

std::string XPCInterface::introspectionXML(const std::string& serviceName) const
{
    std::string xml = "<node>\n  <interface name=\"" + busInterfaceName(serviceName) + "\">\n";
    for (const Method& method : methodList) {
        xml += "    <method name=\"" + method.name + "\">\n";
        xml += argumentsXML(method.argumentTypes, "in");
        xml += argumentsXML(method.replyTypes, "out");
        xml += "    </method>\n";
    }
    // Added whatever the protocol holds, since the listener registers the interfaces of this
    // document and the client's handshake calls this one.
    xml += "  </interface>\n  <interface name=\"" + std::string(kXPCControlInterface)
           + "\">\n"
             "    <method name=\""
           + kXPCControlConnect + "\"/>\n  </interface>\n</node>\n";
    return xml;
}
