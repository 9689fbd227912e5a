#pragma once
// The error report posted to the maker's web server each time the error box
// is shown. GUI thread only; fire and forget.
#include "gui/BoxText.h"

#include <QString>

class QUrl;

// Posts "prod", "ver" and "err" to <base>/err_report.php in the background and
// returns at once. With an empty base address, or one that is neither https
// nor on this machine, nothing is sent. Nothing waits
// for, reads or reports the answer.
void sendErrorReport(const BoxText& message);

// True for an https address, or an http one on this machine (local test servers).
bool reportUrlAllowed(const QUrl& url);

// UTF-8, standard Base64 with padding, then "/" -> "!" and "=" -> "-".
QString encodeReportField(const QString& text);

// The form body sent for message (fields already encoded): its line breaks
// as CR LF, '<' and '>' as "&lt;" and "&gt;".
QByteArray errorReportBody(const BoxText& message);

// The server's base address ("https://host"); buildconfig::webBase until set.
QString errorReportBase();
// Replaces the base address (tests point it at a loopback server).
void setErrorReportBase(const QString& base);
