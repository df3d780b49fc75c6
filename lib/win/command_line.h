// Splitting of the process command line into the argument vector of the
// application's main function.
#pragma once

// Cuts the writable text in place into at most maxPieces pieces and stores a
// pointer to each in pieces. A piece ends at a space, or at the closing
// double quote when it begins with one (the quotes are not part of it);
// spaces after a piece are skipped, leading spaces before the first are not.
// There is no escape character, and text directly after a closing quote
// begins the next piece. Returns the number of pieces.
int SplitCommandLine(char* text, char** pieces, int maxPieces);
