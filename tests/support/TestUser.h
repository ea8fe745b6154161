#pragma once

#include <string>

#include <sys/types.h>

// The user a test runs the application as: as root the application shows no window and starts
// itself anew as the session user, so there it runs as the private system bus's ordinary test
// user (created when missing); otherwise as the caller.
struct TestUser
{
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    // The home folder of the password database; the helper accepts only this folder, or the
    // same path below the system root, as the caller's home.
    std::string home;
};

// False with `error` set when the test user cannot be made.
bool unprivilegedUser(TestUser& user, std::string& error);
