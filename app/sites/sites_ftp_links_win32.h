// Joins the FTP windows with the rest of the program: site buttons, the site
// dialogs' new-connection dialog and the Telnet window's FTP command open FTP
// windows, and FTP windows find, show and report to the sites window, open
// the new-connection dialog and Telnet sessions.
#pragma once

// Called once at start, after LinkSitesWithTelnet (an FTP window's Telnet
// command opens its sessions through the sites' Telnet opener).
void LinkSitesWithFtp();
