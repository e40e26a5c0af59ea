// The settings sheet's three pages: their templates, what they show on
// initialisation and how their controls answer clicks.
#include <wx/choice.h>

#include "frontend/DialogTemplate.h"
#include "frontend/FileNames.h"
#include "frontend/ResourceIds.h"
#include "frontend/AppSettings.h"
#include "frontend/SettingsSheet.h"

namespace {

// The page's controls, built by CreateControls the first time the page is needed; labels and
// frames take the id -1, since no code looks them up.
const ControlSpec kPageRangeControls[] = {
    {-1, ControlKind::GroupBox, "Page Range to Be Converted", 6, 6, 296, 60},
    {IDC_ALL_PAGES, ControlKind::RadioFirst, "All pag&es", 12, 18, 55, 10},
    {IDC_CUSTOM_RANGE, ControlKind::Radio, "&Custom range:", 12, 33, 64, 10},
    {IDC_PAGES, ControlKind::Edit, nullptr, 86, 31, 109, 14},
    {-1, ControlKind::Static,
     "Enter page numbers and/or page ranges separated by commas. For example: 1, 3, 5-12.", 13, 48, 286, 16},
    {-1, ControlKind::GroupBox, "PDF Password", 6, 72, 296, 51},
    {-1, ControlKind::Static, "&PDF open password:", 12, 85, 73, 8},
    {IDC_PASSWORD, ControlKind::Edit, nullptr, 86, 83, 109, 14},
    {-1, ControlKind::Static,
     "If the PDF file is protected with a document open password (also known as a user password), please enter "
     "the password.",
     13, 101, 288, 17},
};

// The drop list starts empty here; OnInitDialog fills it from kOcrLanguages each time it runs.
const ControlSpec kOcrControls[] = {
    {IDC_RUN_OCR, ControlKind::Check, "&Run OCR if needed", 9, 9, 84, 10},
    {-1, ControlKind::Static, "&Language profile:", 21, 22, 69, 8},
    {IDC_OCR_LANGUAGE, ControlKind::DropList, nullptr, 21, 35, 69, 118},
};

// The stored OCR language is an index into this list, so its order is the stored meaning;
// OnInitDialog accepts only 0-4, one for each of these five names.
const char* const kOcrLanguages[] = {"English", "German", "French", "Italian", "Spanish"};

// Only the Restore Defaults button gets a handler, bound in CreatePage; the check boxes are read
// when the sheet saves.
const ControlSpec kOtherControls[] = {
    {IDC_AUTO_ROTATE, ControlKind::Check, "A&uto rotate pages based on text orientation", 9, 9, 188, 10},
    {IDC_INC_SUBDIR, ControlKind::Check, "&When adding a folder, include PDF files that are in the sub-folders", 9,
     24, 284, 10},
    {IDC_OVERWRITE, ControlKind::Check, "&Overwrite existing file", 9, 39, 108, 10},
    {IDC_OPEN_OUTPUT, ControlKind::Check, "Au&tomatically open the output folder when the conversion is complete", 9,
     54, 288, 10},
    {IDC_RESTORE_DEFAULTS, ControlKind::Button, "&Restore Defaults", 9, 72, 100, 14},
};

// A check box shows a value outside 0-2 unchecked and stores it as 0.
void ExchangeCheck(wxWindow* page, int id, int& value) {
    // The value is reset through the reference: a stored 5 becomes 0, so the page's member holds
    // what the box shows.
    if (value < 0 || value > 2)
        value = 0;
    // Both 1 and 2 show as checked.
    CheckItem(page, id, value != 0);
}

// A value the user changed on a page reaches the settings object; one the
// page only showed does not, so OK writes nothing over what another running
// copy saved meanwhile.
template <typename T>
void TakeChange(const T& value, const T& shown, void (CAppSettings::*set)(T)) {
    // Only operator== is needed, so ints and CString both work. The comparison is against the
    // snapshot taken at initialisation, not against the store.
    if (!(value == shown))
        (CAppSettings::Instance()->*set)(value);
}

}  // namespace

// The template sizes are in dialog units; converting them to pixels makes the page's minimum size
// follow the dialog font.
CSettingsPage::CSettingsPage(wxWindow* parent, int templateId, int width, int height)
    : wxPanel(parent, templateId) {
    SetMinSize(ConvertDialogToPixels(wxSize(width, height)));
}

// The controls are made only once, however often the page is shown.
void CSettingsPage::EnsureWindow() {
    if (m_bCreated)
        return;
    CreatePage();
    // Set before OnInitDialog runs, so an EnsureWindow call made during initialisation returns
    // early instead of building the controls again.
    m_bCreated = true;
    OnInitDialog();
}

// ---- Page Range and Password ----

CPageRangePage::CPageRangePage(wxWindow* parent) : CSettingsPage(parent, IDD_PAGE_RANGE, 308, 230) {}

void CPageRangePage::CreatePage() {
    CreateControls(this, kPageRangeControls);
    // Both radio buttons share one handler, which reads the whole group.
    Bind(wxEVT_RADIOBUTTON, &CPageRangePage::OnPageChoice, this, IDC_ALL_PAGES);
    Bind(wxEVT_RADIOBUTTON, &CPageRangePage::OnPageChoice, this, IDC_CUSTOM_RANGE);
}

BOOL CPageRangePage::OnInitDialog() {
    CAppSettings* settings = CAppSettings::Instance();
    settings->GetCvtPage(m_nPageRange);
    // A stored range choice outside 0-1 is shown as All pages.
    if (m_nPageRange < 0 || m_nPageRange > 1)
        m_nPageRange = 0;
    settings->GetCvtPages(m_strPages);
    m_strPages.Trim();
    settings->GetPDFPWD(m_strPassword);
    // The values go into the controls and are read straight back. The snapshot below then equals
    // what Save reads from an untouched page, including the FileSystemName round trip. Without
    // this, an unchanged page could count as changed and overwrite the store.
    DoDataExchange(FALSE);
    EnableItem(this, IDC_PAGES, m_nPageRange != 0);
    DoDataExchange(TRUE);
    m_nShownRange = m_nPageRange;
    m_strShownPages = m_strPages;
    m_strShownPassword = m_strPassword;
    return TRUE;
}

BOOL CPageRangePage::DoDataExchange(BOOL bSaveAndValidate) {
    if (bSaveAndValidate) {
        // The index follows the order of the id list: 0 is All pages, 1 is Custom range.
        m_nPageRange = GetRadioIndex(this, {IDC_ALL_PAGES, IDC_CUSTOM_RANGE});
        m_strPages = FileSystemName(GetItemText(this, IDC_PAGES));
        m_strPassword = FileSystemName(GetItemText(this, IDC_PASSWORD));
    } else {
        // As the output folder's edit: bytes that are not UTF-8 (a password
        // typed under an ANSI code page) show, and come back as they were.
        SetRadioIndex(this, {IDC_ALL_PAGES, IDC_CUSTOM_RANGE}, m_nPageRange);
        SetItemText(this, IDC_PAGES, FileNameAsToolkitText(m_strPages.Text()));
        SetItemText(this, IDC_PASSWORD, FileNameAsToolkitText(m_strPassword.Text()));
    }
    return TRUE;
}

void CPageRangePage::OnPageChoice(wxCommandEvent&) {
    m_nPageRange = GetRadioIndex(this, {IDC_ALL_PAGES, IDC_CUSTOM_RANGE});
    // The page-number edit is usable only with Custom range.
    EnableItem(this, IDC_PAGES, m_nPageRange != 0);
}

void CPageRangePage::Save() {
    // The controls are read first, because the members only follow the radio buttons, not the
    // edits, while the page is open.
    DoDataExchange(TRUE);
    TakeChange(m_nPageRange, m_nShownRange, &CAppSettings::SetCvtPage);
    TakeChange(m_strPages, m_strShownPages, &CAppSettings::SetCvtPages);
    TakeChange(m_strPassword, m_strShownPassword, &CAppSettings::SetPDFPWD);
}

// ---- OCR Settings ----

COcrSettingsPage::COcrSettingsPage(wxWindow* parent) : CSettingsPage(parent, IDD_OCR_SETTINGS, 308, 200) {}

void COcrSettingsPage::CreatePage() {
    CreateControls(this, kOcrControls);
    Bind(wxEVT_CHECKBOX, &COcrSettingsPage::OnRunOcr, this, IDC_RUN_OCR);
}

BOOL COcrSettingsPage::OnInitDialog() {
    auto* languages = dynamic_cast<wxChoice*>(FindWindow(IDC_OCR_LANGUAGE));
    // Cleared first so that a second initialisation does not list each language twice.
    languages->Clear();
    for (const char* language : kOcrLanguages)
        languages->Append(language);
    CAppSettings* settings = CAppSettings::Instance();
    settings->GetRunOCR(m_bRunOcr);
    settings->GetOCRLan(m_nOcrLanguage);
    if (m_nOcrLanguage < 0 || m_nOcrLanguage > 4)
        m_nOcrLanguage = 0;
    languages->SetSelection(m_nOcrLanguage);
    languages->Enable(m_bRunOcr != 0);
    ExchangeCheck(this, IDC_RUN_OCR, m_bRunOcr);
    // As on the first page, the members are taken from the controls so the snapshot matches what
    // Save will read.
    ReadControls();
    m_bShownRunOcr = m_bRunOcr;
    m_nShownLanguage = m_nOcrLanguage;
    return TRUE;
}

void COcrSettingsPage::ReadControls() {
    m_bRunOcr = GetCheck(this, IDC_RUN_OCR);
    int language = dynamic_cast<wxChoice*>(FindWindow(IDC_OCR_LANGUAGE))->GetSelection();
    // With no selection (-1), the language is read as the first entry, English.
    m_nOcrLanguage = language < 0 ? 0 : language;
}

void COcrSettingsPage::Save() {
    ReadControls();
    TakeChange(m_bRunOcr, m_bShownRunOcr, &CAppSettings::SetRunOCR);
    TakeChange(m_nOcrLanguage, m_nShownLanguage, &CAppSettings::SetOCRLan);
}

void COcrSettingsPage::OnRunOcr(wxCommandEvent&) {
    m_bRunOcr = GetCheck(this, IDC_RUN_OCR);
    // Only a check state of exactly 1 enables the language list.
    EnableItem(this, IDC_OCR_LANGUAGE, m_bRunOcr == 1);
}

// ---- Other Settings ----

COtherSettingsPage::COtherSettingsPage(wxWindow* parent) : CSettingsPage(parent, IDD_OTHER_SETTINGS, 308, 200) {}

void COtherSettingsPage::CreatePage() {
    CreateControls(this, kOtherControls);
    Bind(wxEVT_BUTTON, &COtherSettingsPage::OnRestoreDefaults, this, IDC_RESTORE_DEFAULTS);
}

BOOL COtherSettingsPage::OnInitDialog() {
    CAppSettings* settings = CAppSettings::Instance();
    int autoRotate = 0, incSubDir = 0, overwrite = 0, openOutput = 0;
    settings->GetAutoRotate(autoRotate);
    settings->GetIncSubDir(incSubDir);
    settings->GetOverwrite(overwrite);
    settings->GetOpenOutput(openOutput);
    m_bAutoRotate = autoRotate != 0;
    m_bIncSubDir = incSubDir != 0;
    // Unlike the other three, which accept any nonzero value, overwrite counts only when it is
    // exactly 1. A stored 2 therefore shows unchecked.
    m_bOverwrite = overwrite == 1;
    m_bOpenOutput = openOutput != 0;
    ExchangeCheck(this, IDC_AUTO_ROTATE, m_bAutoRotate);
    ExchangeCheck(this, IDC_INC_SUBDIR, m_bIncSubDir);
    ExchangeCheck(this, IDC_OVERWRITE, m_bOverwrite);
    ExchangeCheck(this, IDC_OPEN_OUTPUT, m_bOpenOutput);
    // The snapshot below is taken from what the boxes show, so that Save writes only the boxes the
    // user actually toggled.
    ReadControls();
    m_bShownAutoRotate = m_bAutoRotate;
    m_bShownIncSubDir = m_bIncSubDir;
    m_bShownOverwrite = m_bOverwrite;
    m_bShownOpenOutput = m_bOpenOutput;
    return TRUE;
}

void COtherSettingsPage::ReadControls() {
    m_bAutoRotate = GetCheck(this, IDC_AUTO_ROTATE);
    m_bIncSubDir = GetCheck(this, IDC_INC_SUBDIR);
    m_bOverwrite = GetCheck(this, IDC_OVERWRITE);
    m_bOpenOutput = GetCheck(this, IDC_OPEN_OUTPUT);
}

void COtherSettingsPage::Save() {
    ReadControls();
    TakeChange(m_bAutoRotate, m_bShownAutoRotate, &CAppSettings::SetAutoRotate);
    TakeChange(m_bIncSubDir, m_bShownIncSubDir, &CAppSettings::SetIncSubDir);
    TakeChange(m_bOverwrite, m_bShownOverwrite, &CAppSettings::SetOverwrite);
    TakeChange(m_bOpenOutput, m_bShownOpenOutput, &CAppSettings::SetOpenOutput);
}

void COtherSettingsPage::OnRestoreDefaults(wxCommandEvent&) {
    // The page changes no settings itself. It hands the request to its parent's handler, and
    // ProcessEvent runs that handler before this method returns.
    wxCommandEvent restore(EVT_RESTORE_DEFAULTS);
    GetParent()->GetEventHandler()->ProcessEvent(restore);
}
