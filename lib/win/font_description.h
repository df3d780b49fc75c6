// The text form of a font as kept in the settings section "Fonts", for
// example "-8 MS Sans Serif" or "-10BI Arial": an optional minus sign (the
// size is the character height, without it the cell height), the size in
// points, optional B (bold) then I (italic), optional spaces, an optional
// character set number in parentheses, and the face name.
#pragma once

// The fields of the platform's logical font record (LOGFONTA), in its order,
// so that the parse and print can be used and tested without the platform.
struct FontDescription {
    long height;
    long width;
    long escapement;
    long orientation;
    long weight;
    unsigned char italic;
    unsigned char underline;
    unsigned char strikeOut;
    unsigned char charSet;
    unsigned char outPrecision;
    unsigned char clipPrecision;
    unsigned char quality;
    unsigned char pitchAndFamily;
    char faceName[32];
};

enum {
    FontPixelsPerInch = 96,  // the screen's pixels per inch at 100 % scaling
    FontBoldWeight = 700,    // FW_BOLD
    FontDefaultCharSet = 1,  // DEFAULT_CHARSET
    FontRasterPrecision = 6, // OUT_RASTER_PRECIS
    FontProofQuality = 2,    // PROOF_QUALITY
};

// Clears the record and fills it from the text, the height in pixels of a
// screen with pixelsPerInch (the screen's DPI). Text that does not follow
// the form gives whatever is read (size 0 leaves the platform's default).
void ParseFontDescription(const char* text, FontDescription& font, int pixelsPerInch = FontPixelsPerInch);

// Prints the record as "%d%s%s (%d)%s": the size in points (negative for a
// character height), "B" when the weight is above 600, "I" when italic, the
// character set and the face name; the height is read as pixels of a screen
// with pixelsPerInch. Returns the length written; out receives at most
// size-1 characters and is always terminated.
int PrintFontDescription(const FontDescription& font, char* out, int size, int pixelsPerInch = FontPixelsPerInch);

// A length of pixels at 100 % scaling (96 pixels per inch) on a screen of
// pixelsPerInch, rounded to the nearest pixel.
int ScaleToDpi(int pixels, int pixelsPerInch);

// a * b / c rounded to the nearest integer, halves away from zero, with a
// 64-bit intermediate; -1 when c is 0 (the platform's MulDiv).
int ScaleRounded(int a, int b, int c);
