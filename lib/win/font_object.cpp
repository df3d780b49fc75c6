#include "lib/win/font_object.h"
#include "lib/base/utf16_win32.h"
#include <algorithm>
#include <stddef.h>
#include <string.h>
#include "lib/win/font_description.h"
#include "lib/base/sstring.h"
#include "lib/settings/settings.h"
#include "lib/win/win_framework.h"
#include <commdlg.h>
#include <string.h>

static_assert(sizeof(FontDescription) == sizeof(LOGFONTA), "FontDescription mirrors LOGFONTA");

namespace {

void ToLogFont(const FontDescription& d, LOGFONTA& f) {
    memset(&f, 0, sizeof f);
    f.lfHeight = d.height;
    f.lfWidth = d.width;
    f.lfEscapement = d.escapement;
    f.lfOrientation = d.orientation;
    f.lfWeight = d.weight;
    f.lfItalic = d.italic;
    f.lfUnderline = d.underline;
    f.lfStrikeOut = d.strikeOut;
    f.lfCharSet = d.charSet;
    f.lfOutPrecision = d.outPrecision;
    f.lfClipPrecision = d.clipPrecision;
    f.lfQuality = d.quality;
    f.lfPitchAndFamily = d.pitchAndFamily;
    memcpy(f.lfFaceName, d.faceName, sizeof f.lfFaceName);
}

// Copies just the fields the text form can express; the rest stay zero, so width, underline or
// strikeout chosen elsewhere do not survive a save.
void FromLogFont(const LOGFONTA& f, FontDescription& d) {
    memset(&d, 0, sizeof d);
    d.height = f.lfHeight;
    d.weight = f.lfWeight;
    d.italic = f.lfItalic;
    d.charSet = f.lfCharSet;
    memcpy(d.faceName, f.lfFaceName, sizeof d.faceName);
}

const char FontsSection[] = "Fonts";

}  // namespace

void LogFontFromDescription(const char* text, LOGFONTA& out) {
    FontDescription d;
    ParseFontDescription(text, d, ScreenDpi);
    ToLogFont(d, out);
}

// The name is kept as a pointer and read again by Save, so it must outlive the object.
FontObject::FontObject(const char* settingsName, const char* defaultDescription)
    : settingsName(settingsName), font(nullptr) {
    memset(&logFont, 0, sizeof logFont);
    memset(&metrics, 0, sizeof metrics);
    SString text = GetOption(FontsSection, settingsName, defaultDescription);
    SetDescription(text);
}

FontObject::~FontObject() {
    if (font) DeleteObject(font);
    for (HFONT f : retired) DeleteObject(f);
}

HFONT ScaleControlFont(HWND control, int fromDpi, int toDpi) {
    if (!control || fromDpi <= 0 || toDpi <= 0) return nullptr;
    HGDIOBJ font = (HGDIOBJ)SendMessageW(control, WM_GETFONT, 0, 0);
    if (!font) font = GetStockObject(DEFAULT_GUI_FONT);
    LOGFONTW f;
    if (!font || !GetObjectW(font, sizeof f, &f)) return nullptr;
    f.lfHeight = MulDiv(f.lfHeight, toDpi, fromDpi);
    f.lfWidth = MulDiv(f.lfWidth, toDpi, fromDpi);
    HFONT made = CreateFontIndirectW(&f);
    if (made) SendMessageW(control, WM_SETFONT, (WPARAM)made, TRUE);
    return made;
}

HGDIOBJ FontObject::Rescale(int fromDpi, int toDpi) {
    if (fromDpi <= 0 || toDpi <= 0 || fromDpi == toDpi || !font) return nullptr;
    LOGFONTA scaled = logFont;
    scaled.lfHeight = MulDiv(logFont.lfHeight, toDpi, fromDpi);
    scaled.lfWidth = MulDiv(logFont.lfWidth, toDpi, fromDpi);
    HFONT made = CreateFontFromLogFont(scaled);
    if (!made) return nullptr;
    HFONT old = font;
    retired.push_back(old);
    logFont = scaled;
    font = made;
    if (HDC screen = GetDC(nullptr)) {
        Measure(screen);
        ReleaseDC(nullptr, screen);
    }
    return old;
}

void FontObject::SetDescription(const char* text) {
    LogFontFromDescription(text, logFont);
    CreateFromLogFont();
}

namespace {

// The description record keeps its face name as UTF-8; the system's
// record holds it in UTF-16. The other fields are the same.
LOGFONTW WideLogFont(const LOGFONTA& in) {
    LOGFONTW out;
    memcpy(&out, &in, offsetof(LOGFONTA, lfFaceName));
    std::wstring face = Utf16(in.lfFaceName, strnlen(in.lfFaceName, LF_FACESIZE));
    face.resize(std::min(face.size(), size_t(LF_FACESIZE - 1)));
    memset(out.lfFaceName, 0, sizeof out.lfFaceName);
    memcpy(out.lfFaceName, face.c_str(), face.size() * sizeof(wchar_t));
    return out;
}

LOGFONTA NarrowLogFont(const LOGFONTW& in) {
    LOGFONTA out;
    memcpy(&out, &in, offsetof(LOGFONTA, lfFaceName));
    memset(out.lfFaceName, 0, sizeof out.lfFaceName);
    Utf8Into(out.lfFaceName, LF_FACESIZE, in.lfFaceName, wcsnlen(in.lfFaceName, LF_FACESIZE));
    return out;
}

}  // namespace

const char* MessageFontDescription() {
    static char text[80];
    NONCLIENTMETRICSW system;
    memset(&system, 0, sizeof system);
    system.cbSize = sizeof system;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof system, &system, 0) ||
        !system.lfMessageFont.lfFaceName[0] || system.lfMessageFont.lfHeight == 0)
        return "-8 MS Sans Serif";
    FontDescription d;
    FromLogFont(NarrowLogFont(system.lfMessageFont), d);
    // Only the size, the face and the character set: the weight and slant
    // of message boxes are the regular ones.
    d.weight = 0;
    d.italic = 0;
    PrintFontDescription(d, text, sizeof text, ScreenDpi);
    return text;
}

HFONT CreateFontFromLogFont(const LOGFONTA& logFont) {
    LOGFONTW wide = WideLogFont(logFont);
    return CreateFontIndirectW(&wide);
}

void FontObject::CreateFromLogFont() {
    if (font) DeleteObject(font);
    font = CreateFontFromLogFont(logFont);
}

const char* FontObject::Description() const {
    static char text[80];
    FontDescription d;
    FromLogFont(logFont, d);
    PrintFontDescription(d, text, sizeof text, ScreenDpi);
    return text;
}

void FontObject::Save() const {
    SetOption(FontsSection, settingsName, Description());
}

bool FontObject::Choose(HWND owner, DWORD flags) {
    CHOOSEFONTW choice;
    memset(&choice, 0, sizeof choice);
    LOGFONTW chosen = WideLogFont(logFont);
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.lpLogFont = &chosen;
    choice.Flags = flags | CF_INITTOLOGFONTSTRUCT;
    choice.nFontType = SCREEN_FONTTYPE;
    if (!ChooseFontW(&choice)) return false;
    logFont = NarrowLogFont(chosen);
    CreateFromLogFont();
    Save();
    HDC dc = GetDC(owner);
    Measure(dc);
    ReleaseDC(owner, dc);
    return true;
}

void FontObject::Measure(HDC dc) {
    if (!dc || !font) return;
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
}
