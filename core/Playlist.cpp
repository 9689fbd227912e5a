#include "Playlist.h"

#include <QCryptographicHash>

QByteArray _Playlist::hash() const {
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(name.toUtf8());
    md5.addData(members.join(QLatin1Char('/')).toUtf8());
    return md5.result().toHex();
}

bool playlistNameLessThan(const _Playlist& a, const _Playlist& b) { return a.name.toLower() < b.name.toLower(); }
