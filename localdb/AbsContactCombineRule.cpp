#include "AbsContactCombineRule.h"

bool AbsContactCombineRule::isSameEntity(const pim::_Entity& a, const pim::_Entity& b, const QStringList& keys) {
    for (const QString& key : keys) {
        const auto ia = a.data.constFind(key);
        const auto ib = b.data.constFind(key);
        const bool hasA = ia != a.data.constEnd();
        const bool hasB = ib != b.data.constEnd();
        if (hasA != hasB)
            return false;
        if (!hasA)
            continue;
        QVariant vb = *ib;
        if (vb.metaType() != ia->metaType() && !vb.convert(ia->metaType()))
            return false;
        if (*ia != vb)
            return false;
    }
    return true;
}

bool AbsContactCombineRule::isEmptyEntity(const pim::_Entity& e, const QStringList& keys) {
    for (const QString& key : keys) {
        if (!e.data.value(key).toString().isEmpty())
            return false;
    }
    return true;
}
