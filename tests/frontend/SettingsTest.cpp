/*
 * Tests CAppSettings, a singleton that loads and saves program settings through a store kept in
 * the file that VANTREL_REGISTRY names. Nearly every test reads back through Fresh, which drops
 * the singleton and loads a new one. Reading the same instance shows what is held in memory.
 * Reading a fresh one shows what reached the file. Read, Write and Describe move the eleven fields
 * of Values in one go and compare them as a single string, so a failure prints every value at
 * once. The tests cover defaults, the split between sheet and output saves, malformed raw values,
 * foreign, deep or full files, the INI form, how often the file is opened or renamed, and two
 * processes saving to one file.
 */
#include "frontend/AppSettings.h"
#include "platform/win32/registry/RegistryHive.h"
#include "platform/win32/registry/SharedFile.h"
#include "tests/support/PdfMaker.h"
#include "tests/frontend/FileOpens.h"
#include "tests/frontend/FileText.h"
#include "tests/frontend/HostileHives.h"
#include "tests/ScopedEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// SetRaw writes under this path and the tests open it. It must match the store names that Fresh
// sets, or raw values would not be seen by a load.
const char kSettingsKey[] = "software\\Norvik\\Slidemint\\Settings";

// The fields are brace-initialised in declaration order by kDefaults and kCustom, so reordering
// them silently changes both constants.
struct Values {
    CString outputFolder;
    int outputLocation, cvtPage;
    CString cvtPages, password;
    int runOcr, ocrLan, autoRotate, incSubDir, overwrite, openOutput;
};

Values Read(CAppSettings& s)
{
    Values v;
    s.GetOutputFolder(v.outputFolder);
    s.GetOutputLocation(v.outputLocation);
    s.GetCvtPage(v.cvtPage);
    s.GetCvtPages(v.cvtPages);
    s.GetPDFPWD(v.password);
    s.GetRunOCR(v.runOcr);
    s.GetOCRLan(v.ocrLan);
    s.GetAutoRotate(v.autoRotate);
    s.GetIncSubDir(v.incSubDir);
    s.GetOverwrite(v.overwrite);
    s.GetOpenOutput(v.openOutput);
    return v;
}

void Write(CAppSettings& s, const Values& v)
{
    s.SetOutputFolder(v.outputFolder);
    s.SetOutputLocation(v.outputLocation);
    s.SetCvtPage(v.cvtPage);
    s.SetCvtPages(v.cvtPages);
    s.SetPDFPWD(v.password);
    s.SetRunOCR(v.runOcr);
    s.SetOCRLan(v.ocrLan);
    s.SetAutoRotate(v.autoRotate);
    s.SetIncSubDir(v.incSubDir);
    s.SetOverwrite(v.overwrite);
    s.SetOpenOutput(v.openOutput);
}

// Square brackets around the three strings make empty values and leading or trailing blanks
// visible in a failed comparison.
std::string Describe(const Values& v)
{
    std::ostringstream out;
    out << "[" << v.outputFolder << "] " << v.outputLocation << " " << v.cvtPage << " [" << v.cvtPages << "] ["
        << v.password << "] " << v.runOcr << " " << v.ocrLan << " " << v.autoRotate << " " << v.incSubDir << " "
        << v.overwrite << " " << v.openOutput;
    return out.str();
}

// In field order, runOcr, autoRotate, incSubDir and openOutput default to 1, and every other field
// is 0 or empty.
const Values kDefaults{"", 0, 0, "", "", 1, 0, 1, 1, 0, 1};
// Every field differs from kDefaults, so any value that is not saved or not loaded shows as a
// mismatch. The blanks inside and around the strings check that they come back byte for byte.
const Values kCustom{"/home/u/out put", 1, 1, "  1, 3, 5-12 ", "pa ss", 0, 4, 0, 0, 1, 0};

class SettingsTest : public ::testing::Test {
protected:
    // Members initialise in declaration order: file uses folder and env uses file.c_str(). Moving
    // these three lines would read an unconstructed member.
    ScratchFolder folder;
    std::string file = folder.File("registry");
    ScopedEnv env{"VANTREL_REGISTRY", file.c_str()};

    // Releasing here means the next test never inherits an instance holding this test's unsaved
    // values.
    void TearDown() override { CAppSettings::Release(); }

    // A fresh instance over the program's registry key, loaded.
    CAppSettings& Fresh()
    {
        // Without Release, Instance would hand back the cached object with its unsaved setter
        // values, and comparisons against Fresh would no longer show what was stored.
        CAppSettings::Release();
        CAppSettings* settings = CAppSettings::Instance();
        // The names must be set before LoadSettings, which reads from the key they select.
        settings->GetStore()->SetStoreNames("Norvik", "Slidemint");
        settings->LoadSettings();
        return *settings;
    }

    // Writes a value of any type and any bytes straight into the key, bypassing CAppSettings, so
    // malformed data can be fed to a load. A failed ASSERT only returns from SetRaw.
    void SetRaw(const char* name, DWORD type, const std::string& data)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // The length is data.size(), so no terminator is added; each case decides whether its data
        // ends in NUL.
        RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
        RegCloseKey(key);
    }
};

TEST_F(SettingsTest, AFirstStartGivesTheDefaultsAndLeavesTheEmptyKeys)
{
    EXPECT_EQ(Describe(Read(Fresh())), Describe(kDefaults));
    HKEY key = nullptr;
    // The key opens even though nothing was saved, so the load creates it. Index 0 returning
    // ERROR_NO_MORE_ITEMS shows it holds no values.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    char name[64];
    DWORD size = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(SettingsTest, SavedSettingsComeBackInANewProcessAsTheyWere)
{
    CAppSettings& settings = Fresh();
    Write(settings, kCustom);
    // Both saves are needed, since each writes only its own group of fields (see the next tests).
    settings.SaveSheetSettings();
    settings.SaveOutputSettings();
    EXPECT_EQ(Describe(Read(Fresh())), Describe(kCustom));
}

TEST_F(SettingsTest, SettersAloneNeverReachTheStore)
{
    CAppSettings& settings = Fresh();
    Write(settings, kCustom);
    EXPECT_EQ(Describe(Read(settings)), Describe(kCustom));
    // The setters changed only this instance; a new load finds nothing stored and gives the
    // defaults.
    EXPECT_EQ(Describe(Read(Fresh())), Describe(kDefaults));
}

TEST_F(SettingsTest, OnlyTheSheetOrOnlyTheOutputKeysAreSaved)
{
    CAppSettings& settings = Fresh();
    Write(settings, kCustom);
    // Only outputFolder and outputLocation belong to the output group; every other field reads
    // back as its default.
    settings.SaveOutputSettings();
    Values outputOnly = kDefaults;
    outputOnly.outputFolder = kCustom.outputFolder;
    outputOnly.outputLocation = kCustom.outputLocation;
    EXPECT_EQ(Describe(Read(Fresh())), Describe(outputOnly));
}

TEST_F(SettingsTest, RestoreDefaultsKeepsTheOutputLocation)
{
    CAppSettings& settings = Fresh();
    Write(settings, kCustom);
    settings.SaveSheetSettings();
    settings.SaveOutputSettings();
    // RestoreDefaults resets the other fields both in memory and in the store, while the saved
    // output folder and location remain.
    settings.RestoreDefaults();
    Values expected = kDefaults;
    expected.outputFolder = kCustom.outputFolder;
    expected.outputLocation = kCustom.outputLocation;
    EXPECT_EQ(Describe(Read(settings)), Describe(expected));
    EXPECT_EQ(Describe(Read(Fresh())), Describe(expected));
}

// Only a REG_DWORD of exactly four bytes is taken, and it is read as a signed int, so "negative
// dword" gives -1. Any other size or type leaves RunOCR at its default of 1. Starting from 99
// shows the getter writes the value in every case.
TEST_F(SettingsTest, IntegersCountOnlyAsFourByteDwords)
{
    struct Case {
        const char* what;
        DWORD type;
        std::string data;
        int expected;
    } cases[] = {
        {"dword", REG_DWORD, std::string("\x05\x00\x00\x00", 4), 5},
        {"negative dword", REG_DWORD, std::string("\xff\xff\xff\xff", 4), -1},
        {"short dword", REG_DWORD, std::string("\x05\x00", 2), 1},
        {"text", REG_SZ, std::string("5\0", 2), 1},
        {"binary of four bytes", REG_BINARY, std::string("\x05\x00\x00\x00", 4), 1},
        {"empty", REG_DWORD, std::string(), 1},
        {"long", REG_DWORD, std::string(8, '\x05'), 1},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same value, and Fresh reloads it from the file.
        SetRaw("RunOCR", c.type, c.data);
        int value = 99;
        Fresh().GetRunOCR(value);
        EXPECT_EQ(value, c.expected) << c.what;
    }
}

// A value is read whole, even at 20000 characters, and stops at its first NUL. Data without a
// terminator still ends cleanly, and empty data replaces "unset" with an empty string.
TEST_F(SettingsTest, StringsAreReadWholeAndAlwaysEnded)
{
    struct Case {
        const char* what;
        std::string data;
        std::string expected;
    } cases[] = {
        {"ended", std::string("/out\0", 5), "/out"},
        {"not ended", std::string("/out", 4), "/out"},
        {"inner NUL", std::string("/a\0/b\0", 6), "/a"},
        {"empty data", std::string(), ""},
        {"long", std::string(20000, 'd') + '\0', std::string(20000, 'd')},
    };
    for (const Case& c : cases) {
        SetRaw("OutputFolder", REG_SZ, c.data);
        CString value = "unset";
        Fresh().GetOutputFolder(value);
        EXPECT_EQ(value.Text(), c.expected) << c.what;
    }
}

TEST_F(SettingsTest, AForeignRegistryFileGivesTheDefaultsAndStaysAsItWas)
{
    const std::string foreign = "[Settings]\nOverwrite=1\n";
    // This text is not in the store's own format; the load falls back to defaults and the save
    // leaves the file byte for byte as it was.
    std::ofstream(file) << foreign;
    CAppSettings& settings = Fresh();
    EXPECT_EQ(Describe(Read(settings)), Describe(kDefaults));
    Write(settings, kCustom);
    settings.SaveSheetSettings();
    EXPECT_EQ(ReadFile(file), foreign);
}

TEST_F(SettingsTest, TheIniFormKeepsTheSameValues)
{
    std::string ini = folder.File("settings.ini");
    CAppSettings::Release();
    CAppSettings& settings = *CAppSettings::Instance();
    // A null first name with a file path selects the INI form, written to that file instead of the
    // registry file.
    settings.GetStore()->SetStoreNames(nullptr, ini.c_str());
    settings.LoadSettings();
    EXPECT_EQ(Describe(Read(settings)), Describe(kDefaults));
    Values custom = kCustom;
    custom.cvtPages = "1-3"; // the INI form drops blanks around a value
    Write(settings, custom);
    settings.SaveSheetSettings();
    settings.SaveOutputSettings();
    // 5000 characters are saved, but the reload at 228 gives back only 4095, as expected at 230.
    settings.SetOutputFolder(CString(std::string(5000, 'f')));
    settings.SaveOutputSettings();
    settings.LoadSettings();
    Values expected = custom;
    expected.outputFolder = CString(std::string(4095, 'f'));
    EXPECT_EQ(Describe(Read(settings)), Describe(expected));
    EXPECT_NE(ReadFile(ini).find("[Settings]\n"), std::string::npos);
    EXPECT_EQ(ReadFile(file), "") << "the registry is not touched";
}

// "Overwrite" stored as 1 under the program's key, in the file's own form.
const char kStoredOverwrite[] = "K\tsoftware\\Norvik\\Slidemint\\Settings\nV\tOverwrite\t4\t01000000\n";

// The deep line alone is lost; a start that changes nothing writes nothing,
// and the first save keeps the file aside.
TEST_F(SettingsTest, ADeeplyNestedKeyIsSkippedAndEveryStartKeepsTheOtherSettings)
{
    // The file is a header, the stored Overwrite line, and one key nested 400000 levels deep.
    const std::string text = HiveHeader() + kStoredOverwrite + NestedKeyLine(400000, "a");
    WriteFile(file, text);
    Values stored = kDefaults;
    stored.overwrite = 1;
    EXPECT_EQ(Describe(Read(Fresh())), Describe(stored));
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print hundreds of kilobytes. Two
    // loads that change nothing leave the file untouched.
    EXPECT_TRUE(ReadFile(file) == text);
    EXPECT_EQ(Describe(Read(Fresh())), Describe(stored));
    Fresh().SetOutputFolder("/changed");
    CAppSettings::Instance()->SaveOutputSettings();
    // The first real save sets the original file aside under ".damaged" before writing its own.
    EXPECT_TRUE(ReadFile(file + ".damaged") == text);
    stored.outputFolder = "/changed";
    EXPECT_EQ(Describe(Read(Fresh())), Describe(stored));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Each key line used to spell its whole path, so one write made a line per
// level, each as long as the path to it.
TEST_F(SettingsTest, SavingOverADeeplyNestedFileLeavesItReadable)
{
    struct Case {
        const char* what;
        size_t depth;
        std::string name;
        // The first case exceeds kMaxKeyDepth, so the deep key is dropped. The second sits exactly
        // at the bound with 2000-character names and must survive the save.
        bool kept; // within the bound: the deep key stays
    } cases[] = {
        {"20,000 levels", 20000, "a", false},
        {"the bound, with long names", kMaxKeyDepth, std::string(2000, 'n'), true},
    };
    for (const Case& c : cases) {
        const std::string text = HiveHeader() + kStoredOverwrite + NestedKeyLine(c.depth, c.name);
        WriteFile(file, text);
        CAppSettings& settings = Fresh();
        int overwrite = -1;
        settings.GetOverwrite(overwrite);
        EXPECT_EQ(overwrite, 1) << c.what << ": the line before the deep one";
        Write(settings, kCustom);
        settings.SaveSheetSettings();
        settings.SaveOutputSettings();
        // The rewritten file may grow by less than 4096 bytes over the original, which holds only
        // if key paths are not repeated per level.
        EXPECT_LT(ReadFile(file).size(), text.size() + 4096) << c.what;
        EXPECT_EQ(Describe(Read(Fresh())), Describe(kCustom)) << c.what;
        HKEY deepest = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, NestedKeyPath(c.depth, c.name).c_str(), 0, KEY_READ, &deepest),
                  c.kept ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND)
            << c.what;
        RegCloseKey(deepest);
        // Removes any set-aside copy the save left, so the next case starts without one.
        unlink((file + ".damaged").c_str());
    }
}

TEST_F(SettingsTest, LoadingTheSettingsReadsTheFileOnce)
{
    CAppSettings& settings = Fresh();
    Write(settings, kCustom);
    settings.SaveSheetSettings();
    settings.SaveOutputSettings();
    // FileOpens counts opens of the path from here on; a whole load must open it only once.
    FileOpens opens(file);
    EXPECT_EQ(Describe(Read(Fresh())), Describe(kCustom));
    EXPECT_EQ(opens.Count(), 1);
}

// Counts the files renamed into a folder under one name while it lives.
class RenamesInto {
public:
    RenamesInto(const std::string& folder, std::string name) : name_(std::move(name))
    {
        // Non-blocking, so Count stops reading once the queued events are drained rather than
        // waiting for more.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RenamesInto()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int Count()
    {
        // Aligned to inotify_event so the casts below read correctly aligned headers.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                count_ += reinterpret_cast<inotify_event*>(p)->len > 0 && reinterpret_cast<inotify_event*>(p)->name == name_;
        return fd_ >= 0 ? count_ : -1;
    }

private:
    std::string name_;
    int fd_ = -1;
    int count_ = 0;
};

// A file of ours, size bytes long, with a value of padding bytes under
// "software\\pad"; the value name's length makes the hexadecimal even.
std::string PaddedHive(size_t size)
{
    // The hex digits fill size - text.size() - 1 bytes, leaving one for the newline. If that count
    // is odd, one more "p" goes into the value name just before "\t3\t". For example, with a
    // 30-byte prefix and size 100, 69 is odd, so the prefix becomes 31 and 68 'a' digits follow.
    // size must exceed the prefix length.
    std::string text = HiveHeader() + "K\tsoftware\\pad\nV\tp\t3\t";
    if ((size - text.size() - 1) % 2 != 0)
        text.insert(text.size() - 3, "p");
    // resize pads with 'a', a hex digit, to size - 1; the newline brings the text to exactly size
    // bytes.
    text.resize(size - 1, 'a');
    return text + "\n";
}

TEST_F(SettingsTest, ALoadAndEachSaveReadAndWriteTheFileOnce)
{
    WriteFile(file, PaddedHive(1 << 20));
    RenamesInto renames(folder.Path(), "registry");
    {
        FileOpens opens(file);
        // Loading a 1 MiB file that lacks the settings keys must open it once and replace it by
        // exactly one rename.
        CAppSettings& settings = Fresh(); // creates the four keys
        EXPECT_EQ(opens.Count(), 1);
        EXPECT_EQ(renames.Count(), 1);
        Write(settings, kCustom);
    }
    // Pointers to members in one braced list, so both saves must keep the same signature.
    for (auto save : {&CAppSettings::SaveSheetSettings, &CAppSettings::SaveOutputSettings}) {
        FileOpens opens(file);
        int before = renames.Count();
        (CAppSettings::Instance()->*save)();
        EXPECT_EQ(opens.Count(), 1);
        // Each save rewrites the file through exactly one rename onto "registry".
        EXPECT_EQ(renames.Count(), before + 1);
    }
    EXPECT_EQ(Describe(Read(Fresh())), Describe(kCustom));
}

// Creating the keys would take the file past what may be read back: every
// creation is refused, and the load still reads the file only once.
TEST_F(SettingsTest, AFullFileWithoutTheKeysLoadsTheDefaultsFromOneReading)
{
    // Adding the four keys to this file would push it past kSharedFileMaxSize, so their creation
    // is refused. The load still gives defaults, opens the file once and leaves it unchanged.
    const std::string text = PaddedHive(kSharedFileMaxSize - 8);
    ASSERT_EQ(text.size(), kSharedFileMaxSize - 8);
    WriteFile(file, text);
    FileOpens opens(file);
    EXPECT_EQ(Describe(Read(Fresh())), Describe(kDefaults));
    EXPECT_EQ(opens.Count(), 1);
    EXPECT_TRUE(ReadFile(file) == text);
}

// Runs body as another running copy of the program would: in a process of
// its own with its own settings object. Whether it returned true.
bool InAnotherCopy(const std::function<bool(CAppSettings&)>& body)
{
    // The child inherits the parent's singleton in memory; Release makes it load its own from the
    // file. _exit skips the parent's exit handlers and gtest teardown.
    pid_t pid = fork();
    if (pid == 0) {
        CAppSettings::Release();
        CAppSettings& settings = *CAppSettings::Instance();
        settings.GetStore()->SetStoreNames("Norvik", "Slidemint");
        settings.LoadSettings();
        _exit(body(settings) ? 0 : 1);
    }
    int status = 0;
    // A failed fork, an abnormal end or a non-zero exit all count as false.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Two copies started together: each save writes only the keys its own copy
// changed, so neither writes over what the other saved meanwhile; a load
// shows what the other saved.
TEST_F(SettingsTest, ASaveWritesOnlyWhatThisCopyChanged)
{
    // This instance loads before the other copy saves, so its in-memory values are stale when it
    // saves.
    CAppSettings& settings = Fresh();
    ASSERT_TRUE(InAnotherCopy([](CAppSettings& other) {
        other.SetCvtPage(1);
        other.SetCvtPages("7-9");
        other.SetOutputFolder("/other");
        other.SetOutputLocation(1);
        return other.SaveSheetSettings() && other.SaveOutputSettings();
    }));
    settings.SetRunOCR(0);
    EXPECT_TRUE(settings.SaveSheetSettings());
    // The output group holds nothing changed here, so its save writes nothing and still reports
    // success.
    EXPECT_TRUE(settings.SaveOutputSettings()) << "nothing of it changed here";
    Values expected = kDefaults;
    expected.cvtPage = 1;
    expected.cvtPages = "7-9";
    expected.runOcr = 0;
    expected.outputFolder = "/other";
    expected.outputLocation = 1;
    // Reloading the same instance must pick up the other copy's values without losing RunOCR.
    settings.LoadSettings();
    EXPECT_EQ(Describe(Read(settings)), Describe(expected));
    EXPECT_EQ(Describe(Read(Fresh())), Describe(expected));

    // The same key changed in both: the later save's value stays.
    ASSERT_TRUE(InAnotherCopy([](CAppSettings& other) {
        other.SetPDFPWD("earlier");
        return other.SaveSheetSettings();
    }));
    // The other copy saved "earlier" after this instance last loaded; this later save overwrites
    // that one key.
    CAppSettings::Instance()->SetPDFPWD("later");
    EXPECT_TRUE(CAppSettings::Instance()->SaveSheetSettings());
    expected.password = "later";
    EXPECT_EQ(Describe(Read(Fresh())), Describe(expected));
}

// A value whose save was refused stays what the program goes on with, also
// when the settings are read again, and the next save that goes through
// writes it.
TEST_F(SettingsTest, AValueWhoseSaveWasRefusedOutlivesALoad)
{
    const std::string foreign = "[Settings]\nOverwrite=1\n";
    // Against this foreign file, the save at 443 is refused.
    WriteFile(file, foreign);
    CAppSettings& settings = Fresh();
    settings.SetPDFPWD("chosen");
    EXPECT_FALSE(settings.SaveSheetSettings());
    // Reloading keeps the pending "chosen" rather than the stored default.
    settings.LoadSheetSettings();
    CString password;
    settings.GetPDFPWD(password);
    EXPECT_EQ(password.Text(), "chosen");
    EXPECT_EQ(ReadFile(file), foreign);
    // With the foreign file gone, the retried save succeeds and writes the kept value.
    unlink(file.c_str());
    EXPECT_TRUE(settings.SaveSheetSettings());
    Values expected = kDefaults;
    expected.password = "chosen";
    EXPECT_EQ(Describe(Read(Fresh())), Describe(expected));
}

} // namespace
