#pragma once

// The application's change history, newest version first: blocks of a heading line
// "Version <version> (<month>, <year>)" and item lines starting with "- ", one empty line
// between blocks, no line feed at the end, no web link.
extern const char* const releaseNotesText;
