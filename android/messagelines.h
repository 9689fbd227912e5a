#pragma once
// Lines of the companion app's "mms2" backup service, turned into values.
// Pure functions: fields that are not numbers read as 0, Base64 text is
// decoded leniently; nothing throws. Any thread.
#include <QString>
#include <QStringList>

#include <optional>

namespace messagelines {

// One "$sms:" line: date in milliseconds since 1970 UTC, direction, Base64
// address, Base64 contact name, Base64 body, Base64 subject and, optionally,
// the number of attachments.
struct Sms {
    qint32 date = 0;  // seconds since 2001-01-01 UTC; 0 when 32 bits do not hold them
    bool fromMe = false;  // direction 1
    QString address;  // as the phone gave it
    QString contactName;
    QString body;
    QString subject;
    int parts = 0;  // 0 when absent or below 0
};
// The fields after "$sms:"; nothing with fewer than six.
std::optional<Sms> parseSms(const QStringList& fields);

// One "$atta:" header, its text after "$atta:": MIME type and file name, in
// plain text split at ","; further fields are ignored. Text that is valid
// UTF-8 (what the app writes) reads as such, other bytes as Latin-1.
struct PartHeader {
    QString mime;
    QString name;  // as the phone gave it
};
// Nothing with fewer than two fields.
std::optional<PartHeader> parsePartHeader(const QString& rest);

}  // namespace messagelines
