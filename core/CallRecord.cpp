#include "CallRecord.h"

#include "RecordHash.h"

QByteArray _CallRecord::hash() const {
    QCryptographicHash md5(QCryptographicHash::Md5);
    recordhash::addLe32(md5, quint32(recordhash::unixSeconds(date)));
    md5.addData(address.toUtf8());
    recordhash::addLe32(md5, quint32(flags));
    return md5.result().toHex();
}
