#include "MsgChat.h"

#include "MsgHandle.h"

#include <QStringList>

#include <algorithm>

bool _MsgChat::isGroup() const { return participants.size() > 1; }

QString _MsgChat::displayName(bool withId) const {
    if (!display_name.isEmpty())
        return display_name;
    if (participants.isEmpty())
        return QStringLiteral("Unknown");
    // A hash has no order; the handle ids give a stable one, so a title does
    // not change between runs.
    QStringList ids = participants.keys();
    std::sort(ids.begin(), ids.end());
    QStringList names;
    names.reserve(ids.size());
    for (const QString& id : std::as_const(ids)) {
        const _MsgHandle* h = participants.value(id);
        names << (h ? h->displayName(withId) : id);
    }
    return names.join(QStringLiteral(", "));
}
