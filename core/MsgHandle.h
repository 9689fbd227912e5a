#pragma once
// One correspondent address: the columns of the handle table of the iOS 6
// message database plus the matching contact's name and photo.
#include <QByteArray>
#include <QString>

struct _MsgHandle {
    qint64 rowid = 0;
    QString id;                 // phone number or e-mail address
    QString country;
    QString service = QStringLiteral("SMS");
    QString uncanonicalized_id;
    QString _ct_name;           // matching contact's display name; empty: none matched
    QByteArray _photo;          // matching contact's photo

    // id when _ct_name is empty; else _ct_name, with withId "_ct_name (id)".
    QString displayName(bool withId) const;
};
