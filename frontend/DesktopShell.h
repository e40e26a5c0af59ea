// What the program asks of the desktop: message boxes, the file and folder
// pickers, and opening a document, folder or address with its default
// handler. The window code calls Shell(); tests put a stand-in in its place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/WindowMessages.h"

class wxWindow;

class DesktopShell {
public:
    virtual ~DesktopShell() = default;

    // Shows a modal message box; `type` takes the MB_ICON... flags.
    virtual int MessageBox(wxWindow* owner, const std::string& text, const std::string& caption, UINT type);
    // The multi-select PDF picker: the chosen paths, in the picker's order;
    // false when cancelled.
    virtual bool PickPdfFiles(wxWindow* owner, std::vector<std::string>& paths);
    // A folder picker with a prompt; false when cancelled.
    virtual bool PickFolder(wxWindow* owner, const std::string& prompt, std::string& path);
    // Opens a web or mail address, a file or a folder; false when nothing
    // could start to open it. When the opener starts and then fails,
    // `failed` (when given) runs later on the UI thread.
    virtual bool Open(const std::string& target, std::function<void()> failed = {});
};

DesktopShell& Shell();
// Opens the target through Shell(); when nothing could, at once or when the
// opener gives up, says so in a box owned by the window's top-level window
// (while it is still there), naming the target.
bool OpenOrSay(wxWindow* window, const std::string& target);
// Installs a stand-in (null puts the desktop's own back); returns the old one.
DesktopShell* SetShell(DesktopShell* shell);
