// Joins the sites window and the site dialogs with the Telnet windows: site
// buttons and the new-connection dialog open Telnet sessions, and Telnet
// windows find, show and report to the sites window.
#pragma once

void LinkSitesWithTelnet();
