#pragma once
// Lists a phone's music tracks (node type 17) or ringtones (any other type)
// from the companion app's "music" or "ringtones" service, in the order the
// phone sends them. Writes no database. The page copies tracks() after its
// wait, whatever the outcome.
#include "AndroidLoadThread.h"

#include "core/MusicTrack.h"

class AndroidLoadMusicThread : public AndroidLoadThread {
    Q_OBJECT
public:
    static constexpr int kMusic = 17;

    AndroidLoadMusicThread(int mediaKind, const AndroidDevice* device, ProgressForm* progress, QObject* parent);

    QList<_MusicTrack> tracks() const { return tracks_; }

protected:
    void load() override;

private:
    int mediaKind_;
    QList<_MusicTrack> tracks_;
};
