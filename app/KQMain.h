#pragma once

namespace VSTGUI {
class PluginGUIEditor;
}

// Start-up: installs the SIGTERM handler, then runs kqmain, directly in unattended mode or from
// the application object's launch otherwise. Returns the process's exit code.
int kqmainmac(int argc, char** argv);
// Builds the editor and its window and runs the message loop until the window closes, a page
// quits or SIGTERM arrives. As root it opens no window and starts the bundle anew instead.
// The arguments are not read.
int kqmain(int argc, char** argv);
// SIGTERM handler; async-signal-safe.
void kqterminate(int signalNumber);

// "--mode" directly followed by "unattended" at positions 1 to argc - 2; the value after a
// "--mode" is never itself read as one, and fewer than three arguments never count.
bool kqunattendedMode(int argc, char** argv);
// The window part of kqmain: the editor's rectangle, the window, open, the loop, close. 1 when
// the editor gives no rectangle, 0 otherwise.
int kqrunEditorWindow(VSTGUI::PluginGUIEditor& editor);

// The exit code when the application object ran kqmain.
extern int returnCode;
// The SIGTERM handler that kqterminate replaced; null for the default.
extern void (*gSigtermHandler)(int);
