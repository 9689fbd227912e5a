#pragma once
#include "core/Contact.h"

#include <QStringList>

// Decides, kind by kind (pim::EntityType), which data keys make two entities
// the same, which are compared for a change, which an incoming entity may
// write onto a stored one, and which kinds a contact holds only once.
// Stateless: one rule may serve any number of threads. Each list is empty for
// the name kind and for any value outside 2 to 13.
class AbsContactCombineRule {
public:
    virtual ~AbsContactCombineRule() = default;

    // Keys that carry an entity's content; all empty means an empty entity.
    virtual QStringList identityFields(int kind) const = 0;
    // Keys whose equal values make a stored entity the incoming one's match.
    virtual QStringList matchFields(int kind) const = 0;
    // Keys compared to decide whether an entity has changed.
    virtual QStringList compareFields(int kind) const = 0;
    // Keys an incoming entity may write; *single (must not be null) is set to
    // whether a contact holds the kind only once, false for unknown kinds.
    virtual QStringList mergeFields(int kind, bool* single) const = 0;

    // True when a and b agree on every key (true for no keys). Two absent
    // values are equal; absent never equals present, not even empty text;
    // values of different types compare after converting b's to a's type.
    static bool isSameEntity(const pim::_Entity& a, const pim::_Entity& b, const QStringList& keys);
    // True when every listed value is empty as text (absent counts as empty).
    static bool isEmptyEntity(const pim::_Entity& e, const QStringList& keys);
};
