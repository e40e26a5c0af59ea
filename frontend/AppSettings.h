// The program's eleven user settings, one instance per process, loaded from
// and saved to its store in the section "Settings".
//
// Several running copies share one store, so a copy writes only what its
// user changed: a save writes the keys whose values differ from the store's
// as this copy last read or wrote them, and leaves every other key as
// another copy may have saved it since.
#pragma once

#include "frontend/SettingsStore.h"

#include <string>

// The eleven values, as the program uses them or as the store held them.
struct SettingsValues {
    CString OutputFolder;
    int OutputLocation = 0;
    int CvtPage = 0;
    CString CvtPages;
    CString PDFPWD;
    int RunOCR = 1;
    int OCRLan = 0;
    int AutoRotate = 1;
    int IncSubDir = 1;
    int Overwrite = 0;
    int OpenOutput = 1;
};

class CAppSettings {
public:
    // Creates the instance on first use; null when it cannot be allocated.
    static CAppSettings* Instance();
    static void Release();

    void GetOutputFolder(CString& value) const { value = values.OutputFolder; }
    void SetOutputFolder(CString value) { values.OutputFolder = value; }
    void GetOutputLocation(int& value) const { value = values.OutputLocation; }
    void SetOutputLocation(int value) { values.OutputLocation = value; }
    void GetCvtPage(int& value) const { value = values.CvtPage; }
    void SetCvtPage(int value) { values.CvtPage = value; }
    void GetCvtPages(CString& value) const { value = values.CvtPages; }
    void SetCvtPages(CString value) { values.CvtPages = value; }
    void GetPDFPWD(CString& value) const { value = values.PDFPWD; }
    void SetPDFPWD(CString value) { values.PDFPWD = value; }
    void GetRunOCR(int& value) const { value = values.RunOCR; }
    void SetRunOCR(int value) { values.RunOCR = value; }
    void GetOCRLan(int& value) const { value = values.OCRLan; }
    void SetOCRLan(int value) { values.OCRLan = value; }
    void GetAutoRotate(int& value) const { value = values.AutoRotate; }
    void SetAutoRotate(int value) { values.AutoRotate = value; }
    void GetIncSubDir(int& value) const { value = values.IncSubDir; }
    void SetIncSubDir(int value) { values.IncSubDir = value; }
    void GetOverwrite(int& value) const { value = values.Overwrite; }
    void SetOverwrite(int value) { values.Overwrite = value; }
    void GetOpenOutput(int& value) const { value = values.OpenOutput; }
    void SetOpenOutput(int value) { values.OpenOutput = value; }

    CSettingsStore* GetStore() { return store; }

    // Reads the keys afresh. A value changed here and not yet saved (its
    // save was refused) is kept: the program goes on with what was chosen.
    void LoadSettings();
    // The same for the nine keys the settings sheet shows.
    void LoadSheetSettings();
    // The nine keys the settings sheet edits, those changed since the store
    // was read. Each save says whether the store took every key; the values
    // stay in the object either way.
    bool SaveSheetSettings();
    // Writes the nine sheet keys' defaults, then loads them again.
    bool RestoreDefaults();
    // OutputFolder, then OutputLocation, when changed.
    bool SaveOutputSettings();

    // After a save that did not go through, once while the program runs:
    // the file's name and why. False when there is nothing (more) to tell.
    bool RefusalToTell(std::string& file, std::string& reason);

private:
    enum class Keys { Output, Sheet };

    CAppSettings();
    ~CAppSettings();
    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    void Load(Keys keys);
    // Writes the keys that differ from what the store held; every key of
    // the set when all is true.
    bool Write(Keys keys, bool all);
    // Ends a save: remembers why it was refused, when it was.
    bool Saved(bool written, const std::string& refusal);

    SettingsValues values;
    SettingsValues stored; // as this copy last read or wrote them
    CSettingsStore* store;
    std::string saveRefusal; // why the last refused save was refused
    bool refusalTold = false;
};
