/* Zeichensätze: café, naïve, 中文字符, 日本語テキスト, 한국어 — a sample with long lines. */
#include <stdio.h>

/* Pairs long lines of mixed-script text with small arithmetic functions, so nearly every line
   holds characters of several UTF-8 lengths and display widths. The functions share no state and
   call nothing; each multiplies its argument by the number in its own name and adds 1. When run,
   the program only prints the first of the strings and exits with 0. */
int f1(int x) { return x * 1 + 1; } /* é combining, 😀 emoji */

/* The text mixes widths on purpose to note when editing: 中文字符 is 4 characters but 12 bytes in
   UTF-8 and normally 8 terminal columns, so byte, character and column counts all differ. The
   number after Ωμέγα repeats the one in the variable's name. */
static const char *line3 = "Ωμέγα 3: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
/* Zero gives 1 and negative input works too: f4(-1) is -4 + 1 = -3. */
int f4(int x) { return x * 4 + 1; } /* é combining, 😀 emoji */

static const char *line6 = "Ωμέγα 6: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f7(int x) { return x * 7 + 1; } /* é combining, 😀 emoji */

static const char *line9 = "Ωμέγα 9: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f10(int x) { return x * 10 + 1; } /* é combining, 😀 emoji */

/* From here the label has two digits, which moves all the text after it one column right compared
   with line9, so wide characters start at a different column parity. */
static const char *line12 = "Ωμέγα 12: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f13(int x) { return x * 13 + 1; } /* é combining, 😀 emoji */

static const char *line15 = "Ωμέγα 15: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f16(int x) { return x * 16 + 1; } /* é combining, 😀 emoji */

static const char *line18 = "Ωμέγα 18: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f19(int x) { return x * 19 + 1; } /* é combining, 😀 emoji */

static const char *line21 = "Ωμέγα 21: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f22(int x) { return x * 22 + 1; } /* é combining, 😀 emoji */

static const char *line24 = "Ωμέγα 24: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f25(int x) { return x * 25 + 1; } /* é combining, 😀 emoji */

static const char *line27 = "Ωμέγα 27: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f28(int x) { return x * 28 + 1; } /* é combining, 😀 emoji */

static const char *line30 = "Ωμέγα 30: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
/* The product and the added 1 must both fit in an int, since signed overflow is undefined in C.
   f31(2) is 62 + 1 = 63. */
int f31(int x) { return x * 31 + 1; } /* é combining, 😀 emoji */

static const char *line33 = "Ωμέγα 33: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f34(int x) { return x * 34 + 1; } /* é combining, 😀 emoji */

static const char *line36 = "Ωμέγα 36: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f37(int x) { return x * 37 + 1; } /* é combining, 😀 emoji */

static const char *line39 = "Ωμέγα 39: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f40(int x) { return x * 40 + 1; } /* é combining, 😀 emoji */

static const char *line42 = "Ωμέγα 42: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f43(int x) { return x * 43 + 1; } /* é combining, 😀 emoji */

static const char *line45 = "Ωμέγα 45: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f46(int x) { return x * 46 + 1; } /* é combining, 😀 emoji */

static const char *line48 = "Ωμέγα 48: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f49(int x) { return x * 49 + 1; } /* é combining, 😀 emoji */

static const char *line51 = "Ωμέγα 51: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f52(int x) { return x * 52 + 1; } /* é combining, 😀 emoji */

static const char *line54 = "Ωμέγα 54: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
int f55(int x) { return x * 55 + 1; } /* é combining, 😀 emoji */

static const char *line57 = "Ωμέγα 57: café naïve 中文字符 日本語テキスト ┌─┐│└┘ é ☺ 😀 한국어, and more text so that the line is longer than the screen is wide";
/* The largest multiplier leaves the smallest range: with a 32-bit int, x may be at most 37025580,
   which gives 2147483641. */
int f58(int x) { return x * 58 + 1; } /* é combining, 😀 emoji */

/* The text goes through %s rather than being the format itself, so a percent sign added to it
   would print as is. %s copies the bytes unchanged, so no locale has to be set first. */
int main(void) { printf("%s\n", line3); return 0; }
