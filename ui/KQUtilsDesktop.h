#pragma once

// The two kq_ utilities that need the desktop. They live above base/, so that the helper and
// the remover, which link base/ alone, load no GUI library.

// Opens the URL with the desktop's default handler; main thread only.
bool kq_openurl(const char* url);
// A modal informational alert; false without a display. `parent` is not used; main thread only.
bool kq_message(const void* parent, const char* title, const char* text);
