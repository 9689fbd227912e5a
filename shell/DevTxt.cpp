#include "DevTxt.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace devtxt {

QHash<QString, QString> parse(const QByteArray& bytes) {
    QByteArray head = bytes;
    const qsizetype nul = head.indexOf('\0');
    if (nul >= 0)
        head.truncate(nul);
    static const QRegularExpression pair(QStringLiteral("([^=;]+)=([^=;]*)"));
    QHash<QString, QString> out;
    for (auto it = pair.globalMatch(QString::fromLatin1(head)); it.hasNext();) {
        const auto m = it.next();
        out.insert(m.captured(1), m.captured(2));
    }
    return out;
}

QHash<QString, QString> read(const QString& folder) {
    QFile f(QDir(folder).filePath(QStringLiteral("dev.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parse(f.readAll());
}

}  // namespace devtxt
