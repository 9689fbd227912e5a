#pragma once
// The sample iPhone's files, written from the schemas rather than copied
// from a device: device.ini, HomeDomain/Library/SMS/sms.db (conversations
// of its own: one with +15551234567, a number the Android sample also
// texts, written the same way; one with a picture under MediaDomain),
// HomeDomain/Library/CallHistoryDB/CallHistory.storedata with calls and
// HomeDomain/Library/AddressBook/AddressBook.sqlitedb with the two people
// of its synchronised contacts, who have the first two numbers; and the
// media and app files of SimIPhoneMedia.h and the synchronised records of
// SimIPhoneRecords.h.
#include <QDir>

namespace simiphonesample {

inline constexpr char kUdid[] = "5a3c0e7d1f2b4c6d8e9fa0b1c2d3e4f5a6b7c8d9";
inline constexpr char kSharedNumber[] = "+15551234567";
inline constexpr char kSharedNumberName[] = "Anna Lind";
inline constexpr char kOwnNumber[] = "+15559876543";
inline constexpr char kOwnNumberName[] = "Wei Chen";
inline constexpr char kPictureNumber[] = "+15553334444";
inline constexpr int kMessages = 5;  // in sms.db
inline constexpr int kCalls = 3;     // in CallHistory.storedata

// Writes the files into deviceFolder (created; existing sample files replaced).
// Throws on a failed write.
void write(const QDir& deviceFolder);

}  // namespace simiphonesample
