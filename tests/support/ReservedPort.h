#pragma once

// A free port on 127.0.0.1, held while the object lives: bound, not listening, with address reuse
// allowed. A test names it in the environment before its server starts any thread, then the
// server listens there (the web service allows reuse too); no other socket can take the port
// meanwhile.
class ReservedPort
{
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    // 0 when no port could be had.
    int port() const { return number; }

private:
    int socketId = -1;
    int number = 0;
};
