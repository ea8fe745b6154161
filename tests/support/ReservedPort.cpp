/*
 * Binds a TCP socket on the loopback address to a port the kernel picks and keeps it bound until
 * destruction. A failed step shows only as a number still at 0.
 */
#include "tests/support/ReservedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

ReservedPort::ReservedPort() : socketId(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (socketId < 0)
        return;
    const int yes = 1;
    // The braces leave sin_port at 0, which asks the kernel for a free port; getsockname then
    // writes the chosen one back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (setsockopt(socketId, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes)) != 0
        || bind(socketId, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || getsockname(socketId, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    number = ntohs(address.sin_port);
}

ReservedPort::~ReservedPort()
{
    if (socketId >= 0)
        close(socketId);
}
