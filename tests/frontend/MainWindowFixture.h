// A main dialog on the program's own loop, with the desktop replaced by a
// recording stand-in and the registry kept in a file of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/weakref.h>

#include "GuiHarness.h"
#include "frontend/MainDialog.h"
#include "frontend/MessageLoop.h"

class MainWindowFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the main dialog as Run does; a test may open it again after
    // closing it, as a second start of the program.
    void OpenDialog();
    void CloseDialogNow();

    void Click(int id);
    // A drop, and the files it brings listed.
    // Paths as the toolkit gives them from a drop.
    static wxArrayString NamesAsDropped(const std::vector<std::string>& paths);
    void Drop(const std::vector<std::string>& paths);
    void WaitForTheAddedFiles();
    std::vector<std::string> Column(int column);
    // The same column as the view shows it (a path cut in the middle to fit
    // read as its whole when the cut kept its start and its name); with
    // each row's shown selection when the view agrees with the rows' own.
    std::vector<std::string> ShownColumn(int column);
    static std::string WholeShownPath(const std::string& shown, const std::string& path);
    bool ViewShowsTheSelection();
    bool IsEnabled(int id);
    // Makes a file (and its folders) below the test folder; returns its path.
    std::string MakeFile(const std::string& relative, const std::string& content = "%PDF-1.4\n");

    std::filesystem::path dir;
    RecordingShell shell;
    MessageLoop loop;
    std::unique_ptr<WxMessagePump> pump;
    wxWeakRef<CMainDialog> dialog;
};
