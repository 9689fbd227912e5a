#pragma once
// The phone's side of the companion app's file and media services, over the
// simulated phone's storage: the folder "files" of the fixture dir, whose
// root is the phone path "/". Uploads land in the app's upload folder (the
// phone's own folder for what the computer sends), media uploads in a
// sub-folder named after the service. Phone paths holding a ".." component
// are refused with "$error:", so a test can never write outside them.
//
//  - "files": "$path:" lists a folder ("$folder:"/"$file:" lines with Base64
//    paths, size and milliseconds, then "$end:"); "$del:" deletes ("$end:1"
//    or "$end:0"); "$bye:" ends.
//  - "download": "$dload:" path -> "$file:" size and the blocks of the file.
//  - "upload" (restore): "$file:" path and its blocks, stored below the
//    upload folder.
//  - "images", "videos", "music", "ringtones" as restore services: "$uid:",
//    "$device:", then offers answered 1 (or 0 for a name already stored),
//    each closed by the service's item command.
//  - "image-thumbnails": "$dload:" Base64 path,pixels,quality -> the file of
//    the same phone path below the fixture dir's "thumbnails" (a video's
//    frame), else the file itself (the phone's thumbnail of a small
//    picture), as Base64 data lines.
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class SimSession;

namespace simfiles {

// Blocks the simulated phone sends files in.
constexpr qint64 kBlockBytes = 0x40000;

void serveFiles(SimSession& s);
// "files" of a stalled phone: answers its first `answered` requests as
// serveFiles does, then takes the next one and never answers it; left is set
// once the computer has closed the connection.
std::function<void(SimSession&)> stallingFiles(int answered, std::shared_ptr<std::atomic<bool>> left);
void serveDownload(SimSession& s);
void serveUpload(SimSession& s);
void serveMediaRestore(SimSession& s);
void serveThumbnails(SimSession& s);

}  // namespace simfiles
