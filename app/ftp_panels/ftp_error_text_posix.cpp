#include "app/ftp_panels/ftp_error_text.h"

// The numbers are Win32 ones in both builds; this system has no texts for
// them, so the report falls back to the names.
std::string SystemErrorText(uint32_t error) { return std::string(); }
