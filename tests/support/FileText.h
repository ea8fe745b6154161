#pragma once

#include <string>

// The whole file at path as bytes, or "" when it can't be read.
std::string readText(const std::string& path);
