#pragma once

// A modal alert with title and text. Type 1 offers "Cancel" (the default) and "Ok" and returns
// 2 for "Cancel", 1 for "Ok"; other types show one button and return 1. 0 when no alert can be
// shown. parent is not used. Main thread only.
int KQWIMessageBox(void* parent, const char* title, const char* text, int type);
