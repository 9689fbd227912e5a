#include "Note.h"

#include <QCryptographicHash>

QByteArray _Note::hash() const {
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(title.toUtf8());
    md5.addData(content.toUtf8());
    return md5.result().toHex();
}
