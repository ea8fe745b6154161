#pragma once

#include <string>

#include <sys/types.h>

// Tree operations of the privileged commands. Each walks from "/" one component at a time with
// O_NOFOLLOW, so no symbolic link on the way or inside the tree is followed, and stays on the
// device of the tree's top. Paths must be absolute without "." or ".." components.
class HelperFileOperations
{
public:
    // Gives the tree to `uid` (owner only, the group stays); failures are skipped.
    static void giveTreeToUser(const std::string& path, uid_t uid);
    // Removes the tree; a symbolic link at the top is removed itself. Failures are skipped.
    static void removeTree(const std::string& path);

    // True when `path` is absolute and holds no "." or ".." component.
    static bool isPlainAbsolutePath(const std::string& path);
    // True when `path` (plain, absolute) lies strictly inside `folder`.
    static bool isInside(const std::string& path, const std::string& folder);
    // A single path component: not empty, no "/", not "." or "..".
    static bool isPlainName(const std::string& name);

    // The owner of the entry at the path, a link itself when it is one; false when nothing is
    // there or its folder can't be reached without following links.
    static bool ownerOf(const std::string& path, uid_t& owner);
};
