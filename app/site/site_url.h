// Sites typed as URLs: "telnet://user@host:port", "ssh://user@host:port"
// (port 22 unless given), "ftp://host/path", "sftp://user@host:port/path"
// (the FTP window over SSH, port 22 unless given), "ftpes://" (explicit TLS
// required) and "ftps://" (implicit TLS), the
// forms "telnet host" and "ftp host", and plain host names beginning with
// "ftp".
#pragma once
#include "app/site/site.h"

// 1: a site URL ("telnet://", "ssh://", "sftp://", "ftp://", "ftpes://", "ftps://",
// "telnet ", "ftp "); -1: a URL of a
// kind the program does not open; 0: anything else (a plain host name).
int ClassifyUrl(const char* text);

// Why a text is not taken as a site URL.
enum SiteUrlFault {
    SiteUrlBadSyntax,  // not a site URL, or its syntax is bad
    SiteUrlBadPort,    // a ":" with a port that is not from 1 to 65535
};

// Fills the fields of site that the URL gives; 1 when parsed, 0 when it is
// not a site URL, its syntax is bad or its port is not a number from 1 to
// 65535 (fields set before the fault stay set; fault, when given, says
// which). "user:password@host" gives the password too; "%XX" escapes in
// the user, password and path are decoded as UTF-8 (a part whose escapes
// are not UTF-8 stays as typed; "%00", and in the user and path bytes below
// 32 and in the path "%2F", stay as typed); an FTP URL's port other than its scheme's (21, 990 for
// "ftps://") also goes into the FTP host as "host:port", where the FTP
// connection looks for it. "ftpes://" and "ftps://" set the encryption.
int ParseSiteUrl(const char* text, Site& site, SiteUrlFault* fault = nullptr);
// The message for a URL refused with the fault: syntax (the text given)
// or the port rule.
const char* SiteUrlFaultMessage(SiteUrlFault fault, const char* badSyntax);

// The name of a site given as a URL: the text without the password of a
// "user:password@" part, since the name is shown in titles and keys the
// window placements in the settings store.
SString SiteUrlName(const char* text);

// Asks a Yes/No question of the user; nonzero for Yes.
typedef int (*YesNoQuestion)(void* context, const char* question);

// Applied when a site is stored from the site dialog: offers "ftp." in place
// of a leading "www." of the FTP host, then empties an FTP host that is the
// same as the host.
void SuggestFtpHost(Site& site, YesNoQuestion ask, void* context);
