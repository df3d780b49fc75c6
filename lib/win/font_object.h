// A font described by a short text kept in the settings section "Fonts"
// (see font_description.h), changeable through the platform's font dialog.
#pragma once
#include <windows.h>
#include <vector>
#include "lib/win/gdi_object.h"

// Fills a logical font record from a description (see font_description.h),
// sized for the screen's pixels per inch.
void LogFontFromDescription(const char* text, LOGFONTA& out);
// Creates the font a description record names (its face name UTF-8).
HFONT CreateFontFromLogFont(const LOGFONTA& logFont);

// The system's message font (the font of message boxes, Segoe UI on current
// Windows) in the description form, in a static buffer; "-8 MS Sans Serif"
// where the system names none.
const char* MessageFontDescription();

// Gives a control a copy of its font (the system's default GUI font when it
// has none of its own) scaled from fromDpi to toDpi pixels per inch, and
// returns it: the caller deletes it once the control is gone or has another.
HFONT ScaleControlFont(HWND control, int fromDpi, int toDpi);

class FontObject : public GDIObject {
public:
    // Reads the description stored under "Fonts" as settingsName, or takes
    // the default, and creates the font.
    FontObject(const char* settingsName, const char* defaultDescription);
    ~FontObject();

    // Deletes the current font, parses the text and creates the new font.
    void SetDescription(const char* text);
    // The printed form, in a static buffer valid until the next call.
    const char* Description() const;
    // Stores the printed form under "Fonts".
    void Save() const;
    // Runs the font dialog on this font; on OK recreates, saves and measures
    // it on the owner's device context. Returns whether the user chose one.
    bool Choose(HWND owner, DWORD flags);

    void Measure(HDC dc) override;
    HGDIOBJ Rescale(int fromDpi, int toDpi) override;
    HGDIOBJ Current() const override { return font; }
    HFONT Handle() const { return font; }
    const LOGFONTA& LogFont() const { return logFont; }
    const TEXTMETRICW& Metrics() const { return metrics; }
    const char* SettingsName() const { return settingsName; }

private:
    void CreateFromLogFont();

    const char* settingsName;
    LOGFONTA logFont;
    HFONT font;
    TEXTMETRICW metrics;
    // Fonts of earlier scales: controls may still have been given them.
    std::vector<HFONT> retired;
};
