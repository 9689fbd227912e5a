#pragma once
// The sample phone's pictures, videos, music, ringtones and files, written
// at build time beside a copy of the text sample (sample/): the files below
// "files" (the phone's storage, served by SimFileServices), the video's
// thumbnail below "thumbnails", and the media services' item lines in
// images.txt, videos.txt, music.txt and ringtones.txt, whose paths and
// sizes are those of the files.
#include <QDir>

namespace simphonemedia {

// Writes the files into fixtureDir. Throws std::runtime_error on a failed write.
void write(const QDir& fixtureDir);

}  // namespace simphonemedia
