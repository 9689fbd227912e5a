#include "ShellResources.h"

#include "BuildConfig.h"

#include <QDate>
#include <QFile>

namespace shellres {

QString icon(const QString& name) {
    for (const QString& folder : {QStringLiteral(":/res/shell/"), QStringLiteral(":/res/icons/"), QStringLiteral(":/res/")}) {
        if (QFile::exists(folder + name))
            return folder + name;
    }
    return {};
}

QString productPicture() {
    const QString path = icon(QStringLiteral("main.png"));
    return path.isEmpty() ? QStringLiteral(":/res/shell/main.png") : path;
}

QString makerNotice(bool withYear) {
    const QString maker = QString::fromLatin1(buildconfig::brandFolder);
    if (withYear)
        return QStringLiteral("Copyright \u00A9 %1 %2").arg(QDate::currentDate().year()).arg(maker);
    return QStringLiteral("Copyright \u00A9 %1").arg(maker);
}

}  // namespace shellres
