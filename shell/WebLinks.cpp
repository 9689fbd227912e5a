#include "WebLinks.h"

#include "BuildConfig.h"

namespace {

QString& baseOverride() {
    static QString base = QString::fromUtf8(buildconfig::webBase);
    return base;
}

}  // namespace

QString webBase() {
    QString base = baseOverride().trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

void setWebBase(const QString& base) { baseOverride() = base; }

QString webPage(const QString& path) {
    const QString base = webBase();
    return base.isEmpty() ? QString() : base + path;
}
