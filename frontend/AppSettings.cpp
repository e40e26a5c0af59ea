/*
 * Keeps the settings twice: as the program uses them, and as this copy last saw them in the store.
 * Every read and write is driven from tables of keys that point at either field. Load refreshes
 * the stored copy and carries into the used one only the keys not changed here. Write rereads and
 * writes the keys that differ, commits them in one RegistryChangeScope, and on failure records why
 * for RefusalToTell.
 */
#include "frontend/AppSettings.h"

#include "platform/win32/registry/RegistryChangeScope.h"

#include <new>
#include <vector>

namespace {

const char kSection[] = "Settings";

CAppSettings* g_instance = nullptr;

// One key of the section: its field, a text or a number, and its default.
struct Key {
    // Exactly one of text and number is set, and every helper below chooses by text; defaultValue
    // serves numbers only, while texts read as "" when absent.
    const char* name;
    CString SettingsValues::*text;
    int SettingsValues::*number;
    int defaultValue;
};

const Key kOutputKeys[] = {
    {"OutputFolder", &SettingsValues::OutputFolder, nullptr, 0},
    {"OutputLocation", nullptr, &SettingsValues::OutputLocation, 0},
};

// In the order the sheet writes them.
const Key kSheetKeys[] = {
    {"CvtPage", nullptr, &SettingsValues::CvtPage, 0},
    {"CvtPages", &SettingsValues::CvtPages, nullptr, 0},
    {"PDFPWD", &SettingsValues::PDFPWD, nullptr, 0},
    {"RunOCR", nullptr, &SettingsValues::RunOCR, 1},
    {"OCRLan", nullptr, &SettingsValues::OCRLan, 0},
    {"AutoRotate", nullptr, &SettingsValues::AutoRotate, 1},
    {"IncSubDir", nullptr, &SettingsValues::IncSubDir, 1},
    {"Overwrite", nullptr, &SettingsValues::Overwrite, 0},
    {"OpenOutput", nullptr, &SettingsValues::OpenOutput, 1},
};

bool Same(const Key& key, const SettingsValues& a, const SettingsValues& b)
{
    return key.text ? a.*key.text == b.*key.text : a.*key.number == b.*key.number;
}

void Copy(const Key& key, const SettingsValues& from, SettingsValues& to)
{
    if (key.text)
        to.*key.text = from.*key.text;
    else
        to.*key.number = from.*key.number;
}

void ReadKey(CSettingsStore& store, const Key& key, SettingsValues& into)
{
    if (key.text)
        into.*key.text = store.ReadString(kSection, key.name, "");
    else
        into.*key.number = store.ReadInt(kSection, key.name, key.defaultValue);
}

BOOL WriteKey(CSettingsStore& store, const Key& key, const SettingsValues& from)
{
    if (key.text)
        return store.WriteString(kSection, key.name, from.*key.text);
    return store.WriteInt(kSection, key.name, from.*key.number);
}

// Copying into a vector lets one ternary choose between the two tables, whose array types differ
// in size.
template <size_t N>
std::vector<Key> KeysOf(const Key (&keys)[N])
{
    return std::vector<Key>(keys, keys + N);
}

} // namespace

CAppSettings* CAppSettings::Instance()
{
    // A failed allocation leaves it null, so the next call tries again.
    if (!g_instance)
        g_instance = new (std::nothrow) CAppSettings;
    return g_instance;
}

void CAppSettings::Release()
{
    delete g_instance;
    g_instance = nullptr;
}

CAppSettings::CAppSettings() : store(new CSettingsStore) {}

CAppSettings::~CAppSettings()
{
    delete store;
}

// The eleven reads share one reading of the registry file, and the keys
// they create on a first start are written in one go.
void CAppSettings::LoadSettings()
{
    RegistryChangeScope oneReading;
    Load(Keys::Output);
    Load(Keys::Sheet);
}

void CAppSettings::LoadSheetSettings()
{
    Load(Keys::Sheet);
}

void CAppSettings::Load(Keys keys)
{
    RegistryChangeScope oneReading;
    for (const Key& key : keys == Keys::Output ? KeysOf(kOutputKeys) : KeysOf(kSheetKeys)) {
        // This is taken before ReadKey overwrites stored. Say RunOCR is 0 here, a refused save
        // left stored at 1, and the store still holds 1: values keeps 0. Had values been 1 and the
        // store 0, both would become 0.
        const bool unsaved = !Same(key, values, stored);
        ReadKey(*store, key, stored);
        if (!unsaved)
            Copy(key, stored, values);
    }
}

// Under the store's lock, a key is written only when the file holds another
// value, so a copy that changed nothing writes nothing.
bool CAppSettings::Write(Keys keys, bool all)
{
    std::vector<Key> changed;
    for (const Key& key : keys == Keys::Output ? KeysOf(kOutputKeys) : KeysOf(kSheetKeys)) {
        if (all || !Same(key, values, stored))
            changed.push_back(key);
    }
    if (changed.empty())
        return true;
    RegistryChangeScope oneWrite;
    bool written = true;
    for (const Key& key : changed) {
        SettingsValues now;
        // Each key is read again inside the scope, so a key another copy already gave this value
        // is not written.
        ReadKey(*store, key, now);
        if (!Same(key, now, values))
            written = WriteKey(*store, key, values) && written;
    }
    written = oneWrite.Save() && written;
    // stored moves only when everything went through, so a refused save is tried again by the next
    // one.
    if (written) {
        for (const Key& key : changed)
            Copy(key, values, stored);
    }
    return Saved(written, oneWrite.Refusal());
}

bool CAppSettings::SaveSheetSettings()
{
    return Write(Keys::Sheet, false);
}

bool CAppSettings::RestoreDefaults()
{
    const SettingsValues defaults;
    for (const Key& key : kSheetKeys)
        Copy(key, defaults, values);
    const bool saved = Write(Keys::Sheet, true);
    // Written keys now match stored and so take the store's values; after a refused write,
    // defaults that differ from stored are kept as unsaved.
    Load(Keys::Sheet);
    return saved;
}

bool CAppSettings::SaveOutputSettings()
{
    return Write(Keys::Output, false);
}

bool CAppSettings::Saved(bool written, const std::string& refusal)
{
    if (!written)
        saveRefusal = refusal.empty() ? "it could not be written" : refusal;
    return written;
}

bool CAppSettings::RefusalToTell(std::string& file, std::string& reason)
{
    if (saveRefusal.empty() || refusalTold)
        return false;
    refusalTold = true;
    file = store->FileName();
    reason = saveRefusal;
    return true;
}
