#pragma once
// Addresses on the maker's web server. The base address is a build option;
// with none configured no request is made and no web link is offered.
#include <QString>

// "https://host" (no trailing slash), or empty when no server is configured.
QString webBase();
// Replaces the base address for the rest of the run (tests use a loopback
// server); an empty value means no server.
void setWebBase(const QString& base);
// base + path ("/vantorisk/help.html"), or empty without a base.
QString webPage(const QString& path);
