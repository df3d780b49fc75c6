/*
 * Copies the screen area under one or more windows into a PNG built by hand, and reads such
 * pictures back to check their size and colours. Save turns the screen's pixels into RGB rows and
 * wraps them with Stored and Chunk; ReadPicture takes apart that same form, so a change to what
 * Save writes needs its match there. Both find the file through ScreenshotPath, which depends on
 * the environment and the screen's DPI, so neither may change between saving and checking. The
 * text and icon checks question live windows and touch no file.
 */
#include "tests/support/screenshot_win32.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// The CRC that PNG chunks carry, worked out bit by bit without a table. It is inverted on entry
// and exit, so an earlier result passed as crc continues the sum over a further piece.
unsigned Crc32(const unsigned char* p, size_t n, unsigned crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        // 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in without a branch.
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Most significant byte first, as PNG numbers and the zlib checksum need: 300 becomes 00 00 01 2C.
void Put32(std::vector<unsigned char>& out, unsigned v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back((unsigned char)(v >> s));
}

// The length counts the data alone, while the CRC covers the four type letters as well. An empty
// chunk such as IEND therefore still takes 12 bytes.
void Chunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data) {
    Put32(png, (unsigned)data.size());
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, Crc32(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks: no library needed.
std::vector<unsigned char> Stored(const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> z = {0x78, 0x01};
    size_t at = 0;
    do {
        // A stored block's length field has 16 bits, so longer data is split: 70000 bytes become a
        // block of 65535 with flag 0 and one of 4465 with flag 1. The do loop runs once even for
        // empty data, since the stream needs a final block.
        size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n == raw.size() ? 1 : 0);
        // Length, then its complement, both low byte first, unlike the big-endian numbers
        // elsewhere in the file: 4465 (0x1171) gives 71 11 8E EE.
        z.push_back((unsigned char)n);
        z.push_back((unsigned char)(n >> 8));
        z.push_back((unsigned char)~n);
        z.push_back((unsigned char)(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    // The Adler-32 sum that ends a zlib stream, taken over the raw bytes and not the blocks. Both
    // halves stay below 65521, so they fit in 16 bits each.
    unsigned a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    return z;
}

// A variable that is set but empty counts as unset. With only ZV_BINARY_DIR=/build the result is
// Z:\build\screenshots; a relative folder gets no drive.
std::string Directory() {
    const char* chosen = getenv("ZV_SCREENSHOT_DIR");
    const char* root = getenv("ZV_BINARY_DIR");
    std::string dir = chosen && *chosen ? std::string(chosen)
                      : root && *root   ? std::string(root) + "/screenshots"
                                        : "screenshots";
    // A Unix path of the build tree is reached through Wine's drive Z:.
    if (!dir.empty() && dir[0] == '/') dir = "Z:" + dir;
    for (char& c : dir)
        if (c == '/') c = '\\';
    return dir;
}

}  // namespace

// The pointer leads into a static string that the next call rewrites, so use or copy the result
// before asking for another path.
const char* ScreenshotPath(const char* name) {
    static std::string path;
    path = Directory() + "\\" + name;
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    if (dpi != 96 && dpi > 0) path += "_" + std::to_string(dpi) + "dpi";
    path += ".png";
    return path.c_str();
}

namespace {

std::string Narrow(const wchar_t* text) {
    char out[1024] = "";
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return out;
}

struct TextFit {
    std::string problem;
};

// Called for each child window, nested ones included; returning FALSE ends the enumeration, so the
// first text that does not fit is the one reported. Controls other than labels and buttons are
// passed over.
BOOL CALLBACK CheckOneText(HWND control, LPARAM param) {
    TextFit& fit = *reinterpret_cast<TextFit*>(param);
    if (!fit.problem.empty()) return FALSE;
    if (!IsWindowVisible(control)) return TRUE;
    wchar_t kind[32] = L"";
    GetClassNameW(control, kind, 32);
    LONG style = GetWindowLongW(control, GWL_STYLE);
    int mark = 0;  // room the control keeps beside its text
    UINT format = DT_SINGLELINE;
    if (lstrcmpiW(kind, L"Static") == 0) {
        int type = style & SS_TYPEMASK;
        // Icon, bitmap, frame and owner-drawn labels have no plain text to measure. The remaining
        // types wrap their text, except SS_LEFTNOWORDWRAP, which is measured as one line.
        if (type != SS_LEFT && type != SS_RIGHT && type != SS_CENTER && type != SS_LEFTNOWORDWRAP) return TRUE;
        if (type != SS_LEFTNOWORDWRAP) format = DT_WORDBREAK;
    } else if (lstrcmpiW(kind, L"Button") == 0) {
        int type = style & BS_TYPEMASK;
        if (type == BS_GROUPBOX || type == BS_OWNERDRAW) return TRUE;
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
            type == BS_3STATE || type == BS_AUTO3STATE)
            mark = GetSystemMetrics(SM_CXMENUCHECK) + 4;
        else
            mark = 2 * GetSystemMetrics(SM_CXEDGE);
    } else {
        return TRUE;
    }
    wchar_t text[512] = L"";
    int n = GetWindowTextW(control, text, 512);
    if (n <= 0) return TRUE;
    RECT client;
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(control, WM_GETFONT, 0, 0)));
    // The right edge is the width at which wrapped text breaks; DT_CALCRECT draws nothing and
    // replaces right and bottom with what the text takes. A single word too long for the width
    // pushes right outwards, so wrapped labels can fail across too.
    RECT need = {0, 0, client.right - mark, 0};
    if (need.right < 1) need.right = 1;
    DrawTextW(dc, text, n, &need, format | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    // The room set aside counts as needed: text of 90 pixels in a button 80 wide with a mark of 4
    // gives 90 + 4 - 80 = 14 pixels too many. Height matters for wrapped text alone.
    int wide = need.right + mark - client.right, high = need.bottom - client.bottom;
    if (wide > 0 || (format == DT_WORDBREAK && high > 0))
        fit.problem = "\"" + Narrow(text) + "\" (" + Narrow(kind) + " " + std::to_string(GetDlgCtrlID(control)) +
                      ") needs " + std::to_string(wide > 0 ? wide : high) + " more pixels " +
                      (wide > 0 ? "across" : "down") + " at " + std::to_string(client.right) + " x " +
                      std::to_string(client.bottom);
    return fit.problem.empty();
}

}  // namespace

std::string CheckTextsFit(HWND window) {
    TextFit fit;
    // EnumChildWindows returns after the last callback, so the callbacks can write to this local
    // through the pointer.
    EnumChildWindows(window, CheckOneText, reinterpret_cast<LPARAM>(&fit));
    return fit.problem;
}

int ScreenPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// Measures the colour bitmap, or the mask for a black-and-white icon. Such a mask holds two images
// one above the other, so its width is the icon's but its height is not.
int IconSize(HICON icon) {
    ICONINFO info;
    if (!icon || !GetIconInfo(icon, &info)) return 0;
    BITMAP b = {};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof b, &b);
    int size = b.bmWidth;
    // GetIconInfo makes new bitmaps that the caller must delete; without this each call would leak
    // GDI objects.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return size;
}

void SendDpiChanged(HWND window, int fromDpi, int dpi) {
    RECT r;
    GetWindowRect(window, &r);
    RECT suggested = {r.left, r.top, r.left + MulDiv(r.right - r.left, dpi, fromDpi),
                      r.top + MulDiv(r.bottom - r.top, dpi, fromDpi)};
    // Sent and not posted: the window reads the rectangle through a pointer to this local, which
    // must live until the handler returns.
    SendMessageW(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// A missing icon comes back as null, is measured as 0 and so is reported as the wrong size. Both
// icons are checked even when the first is wrong. At 120 DPI the sizes expected are 20 and 40.
std::string CheckWindowIcons(HWND window, int dpi) {
    if (dpi <= 0) dpi = ScreenPixelsPerInch();
    int small = MulDiv(16, dpi, 96), large = MulDiv(32, dpi, 96);
    int hasSmall = IconSize((HICON)SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    int hasLarge = IconSize((HICON)SendMessageW(window, WM_GETICON, ICON_BIG, 0));
    std::string problem;
    if (hasSmall != small)
        problem += "small icon " + std::to_string(hasSmall) + " pixels, not " + std::to_string(small) + "; ";
    if (hasLarge != large)
        problem += "large icon " + std::to_string(hasLarge) + " pixels, not " + std::to_string(large) + "; ";
    return problem;
}

namespace {
bool Save(const std::vector<HWND>& windows, const char* name, bool paintFirst);
}  // namespace

bool SaveScreenshot(HWND window, const char* name) { return Save(std::vector<HWND>{window}, name, true); }

bool SaveScreenshot(const std::vector<HWND>& windows, const char* name) { return Save(windows, name, true); }

bool SaveScreenshotAsShown(HWND window, const char* name) { return Save(std::vector<HWND>{window}, name, false); }

namespace {

// Returns false before any file is written when the list is empty, a window is gone or the joint
// area is empty. Screen content between the windows gets into the picture too.
bool Save(const std::vector<HWND>& windows, const char* name, bool paintFirst) {
    if (windows.empty()) return false;
    RECT r;
    if (!GetWindowRect(windows[0], &r)) return false;
    for (HWND window : windows) {
        RECT one;
        if (!GetWindowRect(window, &one)) return false;
        UnionRect(&r, &r, &one);
        // Let everything waiting to paint do so first.
        if (paintFirst)
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    GdiFlush();
    // Wine draws into a surface of its own and hands it to the display only
    // when the thread finds nothing to do: a PeekMessage that finds nothing.
    // While a copy runs, the workers keep the queue busy, so a plain look at
    // the queue always finds a message and the capture would read the
    // display before the last painting reached it. Asking only for paint
    // messages (none are left after RDW_UPDATENOW) finds nothing, and so
    // hands the drawing over, however busy the queue is.
    for (int i = 0; i < 3; i++) {
        MSG m;
        Sleep(20);
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_PAINT);
    }

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A positive height would put the bottom row first in memory and turn the picture upside down,
    // since the loop below reads rows in memory order. At 32 bits a pixel rows have no padding, so
    // p runs straight from one to the next.
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) {
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return false;
    }
    HGDIOBJ old = SelectObject(dc, dib);
    // CAPTUREBLT brings in layered windows lying over the area. The flush after it completes the
    // copy before the program reads the bitmap's memory directly.
    BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
    GdiFlush();

    std::vector<unsigned char> raw;
    // Each row is a filter byte and three bytes a pixel: a 2 x 2 picture takes (2 * 3 + 1) * 2 =
    // 14 bytes.
    raw.reserve((size_t)(w * 3 + 1) * h);
    const unsigned char* p = (const unsigned char*)bits;
    for (int y = 0; y < h; y++) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < w; x++, p += 4) {
            // The bitmap holds blue, green, red and an unused byte; PNG wants red first.
            raw.push_back(p[2]);
            raw.push_back(p[1]);
            raw.push_back(p[0]);
        }
    }
    // The pixels belong to the bitmap and are already copied to raw. It must leave the device
    // context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    Put32(header, w);
    Put32(header, h);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", Stored(raw));
    Chunk(png, "IEND", {});

    // Makes the last folder of the path and not its parents. Failure is ignored because the folder
    // usually exists; if it is really missing, fopen fails below.
    CreateDirectoryA(Directory().c_str(), nullptr);
    FILE* f = fopen(ScreenshotPath(name), "wb");
    if (!f) return false;
    // The file is closed even after a short write, and the close counts as well, since buffered
    // bytes may reach the disk only then.
    bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
    return fclose(f) == 0 && ok;
}

unsigned Get32(const unsigned char* p) { return unsigned(p[0]) << 24 | unsigned(p[1]) << 16 | unsigned(p[2]) << 8 | p[3]; }

}  // namespace

namespace {

// The picture's rows of RGB pixels, or what is wrong with the file.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;  // w * 3 bytes a row, top row first
    std::string fault;
    // Does no range check: x must be below w and y below h. In a picture 10 wide, At(3, 2) starts
    // at byte (2 * 10 + 3) * 3 = 69.
    const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};

// Accepts the form Save writes: 8-bit RGB, stored blocks, unfiltered rows. Callers must look at
// fault first, because the size may already be filled in when a later step fails.
Picture ReadPicture(const char* name) {
    Picture p;
    FILE* f = fopen(ScreenshotPath(name), "rb");
    if (!f) {
        p.fault = std::string("no file ") + ScreenshotPath(name);
        return p;
    }
    std::vector<unsigned char> file;
    unsigned char block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0) file.insert(file.end(), block, block + n);
    fclose(f);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes are the signature (8) and a whole IHDR chunk (12 + 13).
    if (file.size() < 33 || memcmp(file.data(), signature, 8) != 0) {
        p.fault = "not a PNG file";
        return p;
    }
    // The chunks: the size from IHDR, the image data from every IDAT.
    std::vector<unsigned char> z;
    for (size_t at = 8; at + 12 <= file.size();) {
        size_t length = Get32(&file[at]);
        if (at + 12 + length > file.size()) {
            p.fault = "cut-off chunk";
            return p;
        }
        const unsigned char* data = &file[at + 8];
        if (memcmp(&file[at + 4], "IHDR", 4) == 0 && length >= 13) {
            p.w = int(Get32(data));
            p.h = int(Get32(data + 4));
            if (data[8] != 8 || data[9] != 2) {
                p.fault = "not 8-bit RGB";
                return p;
            }
        } else if (memcmp(&file[at + 4], "IDAT", 4) == 0) {
            z.insert(z.end(), data, data + length);
        }
        at += 12 + length;
    }
    // Our pictures hold stored deflate blocks; the rows follow each other.
    std::vector<unsigned char> raw;
    // Skips the two-byte zlib header. Each block then starts with five bytes: flags, length and
    // complement.
    size_t at = 2;
    for (bool last = false; !last;) {
        // Bits 1 and 2 give the block type, 0 for stored; bit 0 marks the last block. A file
        // without IDAT fails here too, as z is empty.
        if (at + 5 > z.size() || (z[at] & 6) != 0) {
            p.fault = "image data not in stored blocks";
            return p;
        }
        last = z[at] & 1;
        size_t length = z[at + 1] | size_t(z[at + 2]) << 8;
        at += 5;
        if (at + length > z.size()) {
            p.fault = "cut-off image data";
            return p;
        }
        raw.insert(raw.end(), z.begin() + long(at), z.begin() + long(at + length));
        at += length;
    }
    size_t stride = size_t(p.w) * 3 + 1;
    // Also catches a file without IHDR, whose width and height are still 0.
    if (p.w <= 0 || p.h <= 0 || raw.size() != stride * size_t(p.h)) {
        p.fault = "image data of the wrong size";
        return p;
    }
    p.rgb.reserve(size_t(p.w) * 3 * size_t(p.h));
    for (int y = 0; y < p.h; y++) {
        const unsigned char* row = &raw[stride * size_t(y)];
        if (row[0] != 0) {
            p.fault = "a filtered row";
            return p;
        }
        p.rgb.insert(p.rgb.end(), row + 1, row + stride);
    }
    return p;
}

// Compares each pixel with the top-left one and stops at the first difference. The area must lie
// inside the picture; an empty one counts as one colour.
bool OneColour(const Picture& p, const RECT& r) {
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++)
            if (memcmp(p.At(x, y), p.At(r.left, r.top), 3) != 0) return false;
    return true;
}

}  // namespace

std::string CheckScreenshot(const char* name, int width, int height) {
    Picture p = ReadPicture(name);
    if (!p.fault.empty()) return p.fault;
    if (p.w != width || p.h != height) {
        char text[96];
        snprintf(text, sizeof text, "%d x %d, expected %d x %d", p.w, p.h, width, height);
        return text;
    }
    return OneColour(p, RECT{0, 0, p.w, p.h}) ? "a single colour" : "";
}

std::string CheckScreenshotShows(const char* name, HWND window, HWND part, RECT area) {
    RECT frame;
    if (!GetWindowRect(window, &frame)) return "no window";
    POINT corner = {0, 0};
    if (!ClientToScreen(part, &corner)) return "no part";
    // Moves the area from the part's client coordinates to the picture's, whose origin is the
    // window's frame corner. With the frame at 100, 100 and the part's corner at 108, 130, an area
    // starting at 0, 0 starts at 8, 30. The picture must therefore begin at this window's corner.
    OffsetRect(&area, corner.x - frame.left, corner.y - frame.top);
    Picture p = ReadPicture(name);
    if (!p.fault.empty()) return p.fault;
    if (IsRectEmpty(&area) || area.left < 0 || area.top < 0 || area.right > p.w || area.bottom > p.h)
        return "the area is not inside the picture";
    return OneColour(p, area) ? "the area is a single colour" : "";
}

// Measures the window now, so it must not have been resized since the picture was saved.
std::string CheckScreenshot(const char* name, HWND window) {
    RECT r;
    if (!GetWindowRect(window, &r)) return "no window";
    return CheckScreenshot(name, r.right - r.left, r.bottom - r.top);
}
