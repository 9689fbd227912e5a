/*
 * Builds the guide's address from the configured web base and puts a link to it, or the bare
 * translated word, into a note's %1.
 */
#include "transfernotes.h"

#include "BuildConfig.h"

#include <QObject>

namespace transfernotes {

QString findMyIphoneGuide() {
    QString base = QString::fromUtf8(buildconfig::webBase).trimmed();
    // A base of "h/" or "h//" becomes "h", so exactly one slash joins it to the fixed path.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base.isEmpty() ? QString() : base + QStringLiteral("/vantorisk/turn-off-find-my-iphone.html");
}

BoxText withGuideLink(const QString& note, const QString& guide) {
    const QString label = QObject::tr("detail");
    const BoxText detail = guide.isEmpty() ? BoxText(label)
                                           : BoxText::rich(QStringLiteral("<a href=\"%1\">%2</a>")).arg(guide, label);
    return BoxText::rich(note).arg(detail);
}

}  // namespace transfernotes
