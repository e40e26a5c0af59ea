// Two copies of the program open at once on one settings file, each in a
// process of its own on one X server, used by the pointer as a user does:
// what one saves, the other neither hides nor writes over unless its user
// changes the same setting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include "MainWindowFixture.h"
#include "frontend/DialogTemplate.h"
#include "frontend/ResourceIds.h"
#include "frontend/SettingsSheet.h"
#include "frontend/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

// Set in the second copy's process: the number of its scenario.
const char kSecondCopy[] = "TWO_WINDOWS_SECOND_COPY";

// A is the test process first started; B is the same program re-executed by StartSecondCopy.
enum class Copy { A, B };

class TwoWindowsTest;
using SheetStep = std::function<void(wxDialog*)>;

struct Step {
    Copy who;
    std::function<void(TwoWindowsTest&)> act;
};

// Each step runs in its copy only; stored is checked by a fresh store after both windows are
// closed.
struct Scenario {
    const char* what;
    std::vector<Step> steps;
    // The file as a third start reads it: key, and its value as text.
    std::vector<std::pair<const char*, std::string>> stored;
};

class TwoWindowsTest : public MainWindowFixture {
public:
    // The pointer moved onto a control, then pressed there, each a step of
    // a modal dialog's.
    std::vector<SheetStep> PointerClick(int id) {
        // Two steps, so the dialog's own loop processes the move before the click lands.
        return {[this, id](wxDialog* sheet) { MoveOnto(sheet->FindWindow(id)); },
                [this](wxDialog*) { user.MouseClick(); }};
    }

    // The same on the main window, whose loop this is.
    void PointerClickInWindow(int id) {
        // Raising the window and pausing let it come to the front and the pointer reach the
        // control before the click.
        dialog->Raise();
        Pause(*pump, 200);
        MoveOnto(dialog->FindWindow(ToolkitId(id)));
        Pause(*pump, 200);
        user.MouseClick();
        Settle(*pump);
    }

    // Opens Settings by the pointer, runs the steps on the sheet, and ends
    // it by the pointer with OK or Cancel.
    void InSettings(std::vector<SheetStep> steps, int closeWith) {
        bool shown = false;
        // The first step marks that the sheet appeared; the closing click is appended last.
        steps.insert(steps.begin(), [&shown](wxDialog*) { shown = true; });
        for (SheetStep& step : PointerClick(closeWith))
            steps.push_back(step);
        // Steps are queued before the click that opens the sheet, since that click enters the
        // sheet's own loop.
        InModalDialog(steps);
        PointerClickInWindow(IDC_SETTINGS);
        // The wait ends once the sheet has been shown and only the main window remains, so it
        // closed, or after 60000 ms.
        ASSERT_EQ(RunUntil(*pump, [&] { return shown && wxTopLevelWindows.size() == 1; }, 60000), kConditionMet);
    }

    // "Save in a&nother folder:" by the pointer, and the folder typed.
    void ChooseOtherFolder(const char* folder) {
        PointerClickInWindow(IDC_OTHER_FOLDER);
        Type(dialog, IDC_OUTPUT_FOLDER, folder);
    }

    static SheetStep ShowPage(int page) {
        return [page](wxDialog* sheet) { static_cast<CSettingsSheet*>(sheet)->Book()->SetSelection(size_t(page)); };
    }

    static SheetStep TypeOn(int id, const char* text) {
        return [id, text](wxDialog* sheet) { Type(sheet, id, text); };
    }

    static std::vector<SheetStep> Join(std::initializer_list<std::vector<SheetStep>> parts) {
        std::vector<SheetStep> steps;
        for (const auto& part : parts)
            steps.insert(steps.end(), part.begin(), part.end());
        return steps;
    }

protected:
    void SetUp() override {
        // Only the re-executed copy has the variable set; secondCopy stays -1 in the first copy.
        if (const char* scenario = std::getenv(kSecondCopy))
            secondCopy = std::atoi(scenario);
        work = fs::path(GUI_SCREENSHOT_DIR) / "work" / "TwoWindowsTest";
        // Only the first copy clears the work folder, since the second relies on the handshake
        // files written there.
        if (secondCopy < 0) {
            fs::remove_all(work);
            fs::create_directories(work);
        }
        SetShell(&shell);
        AddMessageLoop(&loop);
        pump = std::make_unique<WxMessagePump>(loop);
    }

    void TearDown() override {
        MainWindowFixture::TearDown();
        // A copy still running after a failure is killed and reaped so it does not outlive the
        // test.
        if (secondCopyPid > 0) {
            kill(secondCopyPid, SIGKILL);
            waitpid(secondCopyPid, nullptr, 0);
        }
    }

    // Runs this test program again as the second copy of scenario n.
    void StartSecondCopy(int n) {
        // The filter makes the re-executed program run only this test.
        const std::string filter =
            std::string("--gtest_filter=") + testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
            "." + testing::UnitTest::GetInstance()->current_test_info()->name();
        // Flushed before fork, so output buffered in the parent is not written a second time by
        // the child.
        fflush(stdout);
        secondCopyPid = fork();
        ASSERT_GE(secondCopyPid, 0);
        if (secondCopyPid == 0) {
            setenv(kSecondCopy, std::to_string(n).c_str(), 1);
            // Re-executes the running test binary; _exit(127) is reached only if exec fails.
            execl("/proc/self/exe", "second-copy", filter.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // Whether the second copy ended, passing its part.
    bool SecondCopyPassed() {
        int status = 0;
        const pid_t pid = secondCopyPid;
        // Cleared before waiting, so TearDown does not kill or wait on a process already reaped.
        secondCopyPid = -1;
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The steps in order, each done by its copy once the one before is
    // done; the other copy's window stays live meanwhile.
    void RunSteps(const Scenario& scenario, Copy me, const fs::path& folder) {
        // Files order the steps across the copies: step i waits for done-(i-1), or for "started"
        // at step 0, which B writes once its window is open. Each copy skips the other's steps,
        // and both wait for the last done file, so neither closes early.
        auto done = [&](size_t i) { return folder / ("done-" + std::to_string(i)); };
        for (size_t i = 0; i < scenario.steps.size(); ++i) {
            const fs::path before = i == 0 ? folder / "started" : done(i - 1);
            if (scenario.steps[i].who != me)
                continue;
            ASSERT_EQ(RunUntil(*pump, [&] { return fs::exists(before); }, 120000), kConditionMet)
                << scenario.what << ": step " << i;
            scenario.steps[i].act(*this);
            // A fatal assertion inside act returns only from the lambda; stopping here avoids
            // marking the step done.
            if (HasFatalFailure())
                return;
            Pause(*pump, 300);
            std::ofstream(done(i)) << "done";
        }
        const fs::path last = done(scenario.steps.size() - 1);
        ASSERT_EQ(RunUntil(*pump, [&] { return fs::exists(last); }, 120000), kConditionMet) << scenario.what;
    }

    // Where each copy's window stands: apart, so that each is seen whole.
    void PlaceWindow(Copy copy) {
        if (copy == Copy::A) {
            dialog->Move(0, 0);
        } else {
            // B goes to the bottom-right corner of display 0, A to the top-left, so both windows
            // are seen whole.
            const wxRect screen = wxDisplay(0u).GetGeometry();
            dialog->Move(screen.GetRight() - dialog->GetSize().x, screen.GetBottom() - dialog->GetSize().y);
        }
        Settle(*pump);
    }

    void MoveOnto(wxWindow* control) {
        ASSERT_NE(control, nullptr);
        // The centre of the control, in screen coordinates.
        user.MouseMove(control->GetScreenRect().GetPosition() + control->GetSize() / 2);
    }

    wxUIActionSimulator user;
    fs::path work;
    int secondCopy = -1;
    pid_t secondCopyPid = -1;
};

// Both processes index this list by the number passed through kSecondCopy, so its order must be
// the same in each.
const std::vector<Scenario>& Scenarios() {
    using T = TwoWindowsTest;
    static const std::vector<Scenario> scenarios = {
        {"a range set in one copy, then only the OCR box changed in the other",
         {{Copy::A,
           [](T& t) {
               t.InSettings(T::Join({t.PointerClick(IDC_CUSTOM_RANGE), {T::TypeOn(IDC_PAGES, "2-4")}}), wxID_OK);
           }},
          {Copy::B,
           [](T& t) {
               // B first checks that the sheet shows the range A saved and takes a screenshot,
               // then turns to page 1 and clicks the OCR box.
               t.InSettings(T::Join({{[](wxDialog* sheet) {
                                          EXPECT_TRUE(
                                              dynamic_cast<wxRadioButton*>(sheet->FindWindow(IDC_CUSTOM_RANGE))->GetValue())
                                              << "the sheet shows what the other copy saved";
                                          EXPECT_EQ(GetItemText(sheet, IDC_PAGES), "2-4");
                                          ExpectScreenshotOf(sheet, "Settings", "two-windows-second-sees-the-range");
                                      },
                                      T::ShowPage(1)},
                                     t.PointerClick(IDC_RUN_OCR)}),
                            wxID_OK);
           }}},
         {{"CvtPage", "1"}, {"CvtPages", "2-4"}, {"RunOCR", "0"}}},
        {"an output folder saved in one copy, then Settings cancelled in the other",
         {{Copy::A,
           [](T& t) {
               // A's folder is saved from the main window; both sheets are then cancelled, and
               // neither cancel may write it over.
               t.ChooseOtherFolder("/srv/from-a");
               t.InSettings({}, wxID_CANCEL);
           }},
          {Copy::B, [](T& t) { t.InSettings({}, wxID_CANCEL); }}},
         {{"OutputFolder", "/srv/from-a"}, {"OutputLocation", "1"}}},
        {"different keys in each copy, and one key in both: the later change of it stays",
         {{Copy::A,
           [](T& t) {
               t.InSettings(T::Join({{T::TypeOn(IDC_PASSWORD, "from A"), T::ShowPage(2)},
                                     t.PointerClick(IDC_OVERWRITE)}),
                            wxID_OK);
           }},
          {Copy::B,
           [](T& t) {
               t.ChooseOtherFolder("/srv/from-b");
               t.InSettings({T::TypeOn(IDC_PASSWORD, "from B"), T::ShowPage(2)}, wxID_OK);
           }},
          {Copy::A,
           [](T& t) {
               t.InSettings(T::Join({{T::ShowPage(1)}, t.PointerClick(IDC_RUN_OCR)}), wxID_OK);
               ScreenshotOfScreen("two-windows-both-copies");
           }}},
         {{"PDFPWD", "from B"},
          {"Overwrite", "1"},
          {"OutputFolder", "/srv/from-b"},
          {"OutputLocation", "1"},
          {"RunOCR", "0"}}},
    };
    return scenarios;
}

// The three string keys are read as text and the rest as numbers; -99 and "<missing>" mark a key
// absent from the file.
std::string StoredText(CSettingsStore& store, const std::string& key) {
    if (key == "OutputFolder" || key == "CvtPages" || key == "PDFPWD")
        return store.ReadString("Settings", key.c_str(), "<missing>").Text();
    const int number = store.ReadInt("Settings", key.c_str(), -99);
    return number == -99 ? "<missing>" : std::to_string(number);
}

TEST_F(TwoWindowsTest, NeitherCopyLosesWhatTheOtherSaved) {
    const std::vector<Scenario>& scenarios = Scenarios();
    // The second copy opens its window, announces "started", runs its steps and returns; its exit
    // status is what SecondCopyPassed reads.
    if (secondCopy >= 0) {
        const fs::path folder = work / std::to_string(secondCopy);
        OpenDialog();
        PlaceWindow(Copy::B);
        std::ofstream(folder / "started") << "started";
        RunSteps(scenarios[size_t(secondCopy)], Copy::B, folder);
        return;
    }
    for (size_t n = 0; n < scenarios.size(); ++n) {
        const Scenario& scenario = scenarios[n];
        const fs::path folder = work / std::to_string(n);
        fs::create_directories(folder);
        // Each scenario gets its own file, set before StartSecondCopy so the forked copy inherits
        // it.
        setenv("VANTREL_REGISTRY", (folder / "registry").c_str(), 1);
        OpenDialog();
        PlaceWindow(Copy::A);
        StartSecondCopy(int(n));
        RunSteps(scenario, Copy::A, folder);
        EXPECT_TRUE(SecondCopyPassed()) << scenario.what;
        CloseDialogNow();
        // A new store reads the file as a third start would, once both windows are closed.
        CSettingsStore store;
        store.SetStoreNames("Norvik", "Slidemint");
        for (const auto& [key, value] : scenario.stored)
            EXPECT_EQ(StoredText(store, key), value) << scenario.what << ": " << key;
    }
}

}  // namespace
