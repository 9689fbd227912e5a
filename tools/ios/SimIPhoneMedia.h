#pragma once
// The sample iPhone's media and app files, beside its messages and calls
// (SimIPhoneSample.h), written from the layouts the readers expect rather
// than copied from a device. Below the folder the file service serves
// (SimIPhone::kMediaFolder, the device's /var/mobile/Media):
//  - DCIM/100APPLE: three pictures and a short video, listed with their
//    albums ("Camera Roll", "Holiday") in PhotoData/Photos.sqlite, and the
//    video's thumbnail below PhotoData/Thumbnails/V2;
//  - iTunes_Control: the music library MediaLibrary.sqlitedb with three
//    tracks whose files exist and a playlist, and Ringtones.plist with two
//    ringtones;
//  - Recordings: Recordings.db with two voice memos and their files.
// HomeDomain/Library/Voicemail holds voicemail.db with one message and its
// audio; AppDomain-<id> the container of one app, named in device.ini.
#include <QDir>

namespace simiphonemedia {

// Writes the files into deviceFolder; the app's name goes into device.ini's
// [apps] group. Throws on a failed write.
void write(const QDir& deviceFolder);

}  // namespace simiphonemedia
