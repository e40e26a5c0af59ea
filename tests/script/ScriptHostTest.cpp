// The script host: RunScript's failure paths, the error line, the procedure
// names, and Run through the control.
#include "engine/ScriptHost.h"
#include "platform/com/RefCounted.h"
#include "platform/win32/AfxMessageBox.h"
#include "tests/ChildProcess.h"
#include "tests/script/ScriptTestSupport.h"

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<std::string> g_boxes;

// Hook installed in place of the message box. It checks that the host asks only for a plain OK box
// with no help id, records the text, and answers IDOK so the host carries on as if the user had
// clicked.
int RecordBox(LPCSTR text, UINT type, UINT helpId)
{
    EXPECT_EQ(type, UINT(MB_OK));
    EXPECT_EQ(helpId, 0u);
    g_boxes.push_back(text);
    return IDOK;
}

// Stands between the host and the real control, counting what reaches it.
class SpyControl : public RefCounted<IScriptControl> {
public:
    // Counts itself into *created when constructed, so a test can tell whether the host made a
    // control at all. The inner pointer is wrapped with the true flag so the spy holds its own
    // reference to the real control.
    explicit SpyControl(IScriptControl* inner, int* created, int* runs)
        : inner_(inner, true), runs_(runs)
    {
        ++*created;
    }
    HRESULT get_Language(BSTR* l) override { return inner_->get_Language(l); }
    HRESULT put_Language(BSTR l) override { return inner_->put_Language(l); }
    HRESULT get_Timeout(LONG* t) override { return inner_->get_Timeout(t); }
    HRESULT put_Timeout(LONG t) override { return inner_->put_Timeout(t); }
    HRESULT get_AllowUI(VARIANT_BOOL* a) override { return inner_->get_AllowUI(a); }
    HRESULT put_AllowUI(VARIANT_BOOL a) override { return inner_->put_AllowUI(a); }
    HRESULT get_Error(IScriptError** e) override { return inner_->get_Error(e); }
    HRESULT get_Procedures(IScriptProcedureCollection** p) override { return inner_->get_Procedures(p); }
    HRESULT Reset() override { return inner_->Reset(); }
    HRESULT AddObject(BSTR n, IDispatch* o, VARIANT_BOOL m) override { return inner_->AddObject(n, o, m); }
    HRESULT AddCode(BSTR c) override { return inner_->AddCode(c); }
    HRESULT Eval(BSTR e, VARIANT* r) override { return inner_->Eval(e, r); }
    HRESULT ExecuteStatement(BSTR s) override { return inner_->ExecuteStatement(s); }
    // Only Run is counted. Code added through AddCode executes without passing here, which lets
    // tests tell top-level code apart from a procedure call.
    HRESULT Run(BSTR n, SAFEARRAY** p, VARIANT* r) override
    {
        ++*runs_;
        return inner_->Run(n, p, r);
    }

private:
    // The destructor is private, so the spy is freed only through Release.
    virtual ~SpyControl() = default;
    _com_ptr_t<IScriptControl> inner_;
    int* runs_;
};

class Host : public ScriptFixture {
protected:
    // Order matters here. The hook is set before any control is made, and the current registration
    // is read (by registering nullptr) and kept so TearDown can restore it. The class is then
    // registered again with a factory that wraps each real control in a SpyControl.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        g_boxes.clear();
        previousHook_ = SetAfxMessageBoxHook(RecordBox);
        original_ = ComRegisterClass(kScriptControlProgId, CLSID_ScriptControl, nullptr);
        ASSERT_TRUE(original_.has_value());
        ComCreateFunction real = original_->create;
        ComRegisterClass(kScriptControlProgId, CLSID_ScriptControl,
                         [this, real](REFIID riid, void** object) {
                             _com_ptr_t<IScriptControl> inner;
                             HRESULT hr = real(IID_IScriptControl, reinterpret_cast<void**>(&inner));
                             if (FAILED(hr))
                                 return hr;
                             auto* spy = new SpyControl(inner, &created_, &runs_);
                             hr = spy->QueryInterface(riid, object);
                             // The spy's own pointer is released once QueryInterface has handed
                             // one to the caller, so the caller's reference decides how long it
                             // lives.
                             spy->Release();
                             return hr;
                         });
    }
    // Puts back the registration and the message-box hook saved in SetUp, in the reverse order,
    // before the base fixture tears down.
    void TearDown() override
    {
        ComRegisterClass(original_->progId.c_str(), original_->clsid, original_->create);
        SetAfxMessageBoxHook(previousHook_);
        ScriptFixture::TearDown();
    }

    // Captures stdout around RunScript, because the host reports errors by printing. Its return
    // value is 0 even when the script fails.
    std::string RunCapturing(const char* script, int* result)
    {
        testing::internal::CaptureStdout();
        *result = RunScript(script);
        return testing::internal::GetCapturedStdout();
    }

    AfxMessageBoxHook previousHook_ = nullptr;
    std::optional<ComClassEntry> original_;
    // Counters written by every SpyControl the factory makes during a test. They live in the
    // fixture so the factory's captured this can reach them.
    int created_ = 0;
    int runs_ = 0;
};

// Both an empty string and nullptr count as nothing to run: no control is created and no box is
// shown.
TEST_F(Host, EmptyScriptMakesNoObjectAndNoMessage)
{
    EXPECT_EQ(RunScript(""), 0);
    EXPECT_EQ(RunScript(nullptr), 0);
    EXPECT_EQ(created_, 0);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Host, RunsAProgramInsideAddCodeAndPrintsNothing)
{
    int result = -1;
    std::string printed = RunCapturing(
        "Set ppApp = CreateObject(\"PowerPoint.Application\")\nppApp.Quit\n", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(printed, "");
    // runs_ stays 0 because top-level code executes during AddCode, not through Run.
    EXPECT_EQ(created_, 1);
    EXPECT_EQ(runs_, 0);
    EXPECT_EQ(*log_, std::vector<std::string>{"App.Quit"});
    EXPECT_TRUE(g_boxes.empty());
}

// A program that outgrows the memory the process may have, as under
// `ulimit -v`: the host prints the language's error with its line and
// RunScript returns. Runs in a child process, whose limit ends with it.
TEST_F(Host, OutOfMemoryPrintsItsErrorAndReturns)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
    // The limit is 256 << 20 bytes, which is 256 MiB. Exit code 4 means the limit could not be set
    // and 5 means RunScript returned nonzero, so only 0 passes. The string starts at a million
    // characters and doubles on each pass, so it outgrows the limit within a few loops.
    ChildRun run = RunInChild([] {
        if (!LimitAddressSpace(rlim_t(256) << 20))
            return 4;
        int result = RunScript("s = Space(1000000)\nDo\n  s = s & s\nLoop\n");
        return result == 0 ? 0 : 5;
    });
    // A child ended by a signal means the allocation failure crashed the process instead of being
    // reported.
    ASSERT_TRUE(WIFEXITED(run.status)) << "the child ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    // The printed form is "Error: ", the description, a comma, the failing source line with its
    // leading spaces kept, a semicolon, and "in line" with the line number.
    EXPECT_EQ(run.printed, "Error: Out of memory,   s = s & s; in line 3\n");
}

// A control whose own time limit is short: the host lifts the limit (-1),
// so a program runs as long as the presentation application needs.
TEST_F(Host, TheProgramRunsPastTheControlsOwnTimeLimit)
{
    ComCreateFunction real = original_->create;
    // ScopedComClass replaces the spy factory for this test only. Each control it makes is given a
    // 100 ms timeout before the host sees it.
    ScopedComClass hasty(kScriptControlProgId, CLSID_ScriptControl, [real](REFIID riid, void** object) {
        _com_ptr_t<IScriptControl> control;
        HRESULT hr = real(IID_IScriptControl, reinterpret_cast<void**>(&control));
        if (FAILED(hr))
            return hr;
        control->put_Timeout(100);
        return control->QueryInterface(riid, object);
    });
    int result = -1;
    // The loop waits half a second, five times that timeout. The Timer >= t test ends the loop
    // early if Timer wraps back to zero, so the test cannot hang. The Quit call is reached only if
    // the host has lifted the limit.
    std::string printed = RunCapturing("t = Timer\nDo While Timer - t < 0.5 And Timer >= t\nLoop\n"
                                       "Set ppApp = CreateObject(\"PowerPoint.Application\")\nppApp.Quit\n",
                                       &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(*log_, std::vector<std::string>{"App.Quit"});
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Host, MissingScriptControlShowsOneMessageBox)
{
    // Registering nullptr makes the control impossible to create. The host shows exactly one box
    // with the automation error text, prints nothing and still returns 0.
    ScopedComClass hidden(kScriptControlProgId, CLSID_ScriptControl, nullptr);
    int result = -1;
    std::string printed = RunCapturing("x = 1\n", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(printed, "");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Automation server can't create object.\n");
}

// Each way a run ends has its own value in the report, with the reason a
// program that ran left: the last error its On Error Resume Next let pass.
TEST_F(Host, TheReportTellsHowTheRunEnded)
{
    struct Case {
        const char* what;
        const char* script;
        ScriptEnding ending;
        std::string error;
    };
    // In the third case both CreateObject and 1 / 0 fail, and the report keeps the later error.
    // For a Stopped run the report holds the printed error text without its trailing newline.
    const Case cases[] = {
        {"nothing to run", "", ScriptEnding::NotRun, ""},
        {"a clean run", "x = 1\n", ScriptEnding::Ran, ""},
        {"errors let pass, the last one kept",
         "On Error Resume Next\nSet y = CreateObject(\"vbscom.api\")\nx = 1 / 0\nz = 2\n", ScriptEnding::Ran,
         "Division by zero"},
        {"a compile error", "x = )\n", ScriptEnding::Stopped, "Error: Expected expression, x = ); in line 1"},
    };
    for (const Case& c : cases) {
        int result = -1;
        RunCapturing(c.script, &result);
        EXPECT_EQ(LastScriptReport().ending, c.ending) << c.what;
        EXPECT_EQ(LastScriptReport().error, c.error) << c.what;
    }
    // With the control hidden, the report says NoScriptControl. ClearScriptReport returns it to
    // NotRun, the same value as when nothing was run.
    ScopedComClass hidden(kScriptControlProgId, CLSID_ScriptControl, nullptr);
    int result = -1;
    RunCapturing("x = 1\n", &result);
    EXPECT_EQ(LastScriptReport().ending, ScriptEnding::NoScriptControl);
    ClearScriptReport();
    EXPECT_EQ(LastScriptReport().ending, ScriptEnding::NotRun);
}

TEST_F(Host, WithoutComInitialisedTheControlCannotBeMade)
{
    // Without COM the control cannot be made, which the host treats like a missing control: one
    // box and a result of 0. COM is started again before the checks so the fixture's TearDown runs
    // with it.
    CoUninitialize();
    EXPECT_EQ(RunScript("x = 1\n"), 0);
    CoInitialize(nullptr);
    EXPECT_EQ(g_boxes.size(), 1u);
}

TEST_F(Host, CompileErrorOnLineThreePrintsTheErrorLine)
{
    int result = -1;
    std::string printed = RunCapturing(
        "Set ppApp = CreateObject(\"PowerPoint.Application\")\nppApp.Quit\nx = )\n", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(printed, "Error: Expected expression, x = ); in line 3\n");
    EXPECT_TRUE(log_->empty());  // nothing ran
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Host, UnskippedRuntimeErrorPrintsItsLine)
{
    int result = -1;
    std::string printed = RunCapturing("x = 1\n  Set y = CreateObject(\"vbscom.api\")\n", &result);
    EXPECT_EQ(printed,
              "Error: ActiveX component can't create object, "
              "  Set y = CreateObject(\"vbscom.api\"); in line 2\n");
}

TEST_F(Host, ErrorTextIsCutTo256Bytes)
{
    ScriptHost host;
    host.SetLanguage("VBScript");
    std::string description(300, 'd');
    // "Error: " plus the 300-byte description makes 307 bytes. The cut to the first 256 bytes
    // drops the source line and the line number entirely.
    std::string code = "Err.Raise 5, \"s\", \"" + description + "\"\n";
    // Err.Raise at top level runs inside AddCode, so AddCode fails and the error record is filled.
    EXPECT_FALSE(host.AddCode(code.c_str()));
    const char* text = host.GetErrorText();
    EXPECT_EQ(std::strlen(text), 256u);
    EXPECT_EQ(std::string(text), ("Error: " + description).substr(0, 256));
    // The record was cleared: a second read finds no error text but the frame.
    EXPECT_EQ(std::string(host.GetErrorText()), "Error: , ; in line 0");

    // A multi-byte character is not cut in half.
    std::string wide;
    // 200 three-byte characters make 600 bytes. After the 7-byte prefix 249 bytes remain, room for
    // at most 83 whole characters. The remainder check shows the cut falls on a character
    // boundary.
    for (int i = 0; i < 200; ++i)
        wide += "\xE2\x82\xAC";  // euro sign, 3 bytes
    code = "Err.Raise 5, \"s\", \"" + wide + "\"\n";
    EXPECT_FALSE(host.AddCode(code.c_str()));
    text = host.GetErrorText();
    EXPECT_LE(std::strlen(text), 256u);
    EXPECT_EQ((std::strlen(text) - std::strlen("Error: ")) % 3, 0u);
}

TEST_F(Host, FindProcedureComparesTheWholeNameWithCase)
{
    ScriptHost host;
    host.SetLanguage("VBScript");
    // An unknown name gives an empty string, both before any code is added and after code that
    // defines no procedure.
    EXPECT_EQ(std::string(host.FindProcedure("Main")), "");
    ASSERT_TRUE(host.AddCode("x = 1\n"));
    EXPECT_EQ(std::string(host.FindProcedure("Main")), "");
    ASSERT_TRUE(host.AddCode("Sub Main\nEnd Sub\nFunction MainTwo()\nEnd Function\n"));
    // Matching is exact and case-sensitive. "main" and the prefix "Mai" both fail, and "Main" does
    // not pick up "MainTwo".
    EXPECT_EQ(std::string(host.FindProcedure("Main")), "Main");
    EXPECT_EQ(std::string(host.FindProcedure("main")), "");
    EXPECT_EQ(std::string(host.FindProcedure("Mai")), "");
    EXPECT_EQ(std::string(host.FindProcedure("MainTwo")), "MainTwo");
    EXPECT_EQ(std::string(host.FindProcedure("")), "");
    // A new language resets the control and forgets the names.
    host.SetLanguage("VBScript");
    EXPECT_EQ(std::string(host.FindProcedure("Main")), "");
}

TEST_F(Host, RunCallsOnlyProceduresTheScriptDefines)
{
    ScriptHost host;
    host.SetLanguage("VBScript");
    ASSERT_TRUE(host.AddCode("Function Echo(t)\n  Echo = \"<\" & t & \">\"\nEnd Function\n"));
    ScriptArgs args;
    ASSERT_TRUE(args.Create(VT_VARIANT, 1, 0, 1));
    _variant_t text("hi");
    EXPECT_TRUE(args.PutElement(0, &text));
    EXPECT_FALSE(args.PutElement(1, &text));
    SAFEARRAY* parameters = args.Get();
    _variant_t result;
    // Run checks the name with the same case-sensitive match first. "echo" and an undefined name
    // fail without reaching the control, as runs_ still being 0 shows.
    EXPECT_FALSE(host.Run("echo", &parameters, &result));
    EXPECT_FALSE(host.Run("Missing", &parameters, &result));
    EXPECT_EQ(runs_, 0);
    EXPECT_TRUE(host.Run("Echo", &parameters, &result));
    EXPECT_EQ(runs_, 1);
    // The function's result comes back as a BSTR variant.
    EXPECT_EQ(Utf8FromBstr(result.bstrVal), "<hi>");
    // Destroy frees the array and leaves Get returning null.
    EXPECT_TRUE(args.Destroy());
    EXPECT_EQ(args.Get(), nullptr);
}

// Every dimension gets the same lower and upper bound; here the second dimension spans 1 to 3,
// like the first.
TEST(ScriptArgsTest, HoldsOneArrayAndGivesEveryDimensionTheBound)
{
    ScriptArgs args;
    EXPECT_TRUE(args.Create(VT_VARIANT, 2, 1, 3));
    EXPECT_EQ(SafeArrayGetDim(args.Get()), 2u);
    LONG lo = 0, hi = 0;
    SafeArrayGetLBound(args.Get(), 2, &lo);
    SafeArrayGetUBound(args.Get(), 2, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    // A second Create replaces the held array rather than adding another. A zero-dimension Create
    // fails and leaves no array, after which PutElement fails too, yet Destroy still succeeds.
    EXPECT_TRUE(args.Create(VT_VARIANT, 1, 0, 0));  // replaces the first
    _variant_t v(LONG(1));
    EXPECT_FALSE(args.PutElement(0, &v));
    EXPECT_FALSE(args.Create(VT_VARIANT, 0, 0, 1));
    EXPECT_EQ(args.Get(), nullptr);
    EXPECT_FALSE(args.PutElement(0, &v));
    EXPECT_TRUE(args.Destroy());
}

TEST_F(Host, TextThatIsNotUtf8StillRuns)
{
    int result = -1;
    // The 0xFF byte is not valid UTF-8. The run still succeeds and the byte reaches the
    // application object unchanged.
    std::string printed = RunCapturing(
        "Set ppApp = CreateObject(\"PowerPoint.Application\")\nppApp.Name = \"a\xFF" "b\"\n", &result);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(*log_, std::vector<std::string>{"App.Name = \"a\xFF" "b\""});  // the byte kept
}

}  // namespace
