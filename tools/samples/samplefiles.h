#pragma once
// Small files for the simulated phones' samples, made at build time: every
// writer throws std::runtime_error when the file cannot be written.
#include <QByteArray>
#include <QColor>
#include <QString>

namespace samplefiles {

// A JPEG landscape: sky, ground and a sun (a QGuiApplication must exist).
QByteArray picture(int width, int height, const QColor& sky, const QColor& ground);
// A motion-JPEG AVI of a few frames of the same landscape, the sun moving.
QByteArray video(int width, int height, int frames);
// A 16-bit mono PCM WAV file of a sine tone.
QByteArray tone(int milliseconds, int hertz);
// An AMR narrow-band file of silent frames (the voicemail's audio format).
QByteArray silentAmr(int milliseconds);

// Writes bytes to path, creating its folder, replacing a file there.
void writeFile(const QString& path, const QByteArray& bytes);
// Creates a new SQLite file at path (replacing one there) and runs script,
// statements separated by ";" (so no text in it may hold one).
void writeDatabase(const QString& path, const QString& script);

}  // namespace samplefiles
