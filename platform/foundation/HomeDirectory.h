#pragma once

#include <string>

// The home folder of the user the process runs as: HOME, or the password database's entry of the
// real user when HOME is unset or empty, so that no per-user path turns into a path of the
// system. Empty when neither gives one.
std::string homeDirectory();
