#pragma once
// The lines of a contact card: one formatter per kind of contact data, shared
// by the contacts page's card and the contact HTML export. Each returns rich
// text: every value taken from the contact is HTML-escaped, so a name or a
// note can never open a tag. The label is the entity's custom label (data3)
// when set, else the kind's label of its type code (empty for an unknown code).
// Pure functions, callable from any thread.
#include "Contact.h"

#include <QString>

namespace pim {

QString formatPhoneLine(const _Entity& phone);                // "label:number"
QString formatEmailLine(const _Entity& email);                // "label:address"
QString formatEventLine(const _Entity& event);                // "label:date" (system locale, short)
QString formatImLine(const _Entity& im);                      // "label:address(protocol)"
QString formatOrganizationLine(const _Entity& organization);  // "label:title department company"
QString formatRelationLine(const _Entity& relation);          // "label:name"
QString formatAddressLine(const _Entity& address);            // "<b>label</b><br/>address lines"
QString formatWebsiteLine(const _Entity& website);            // "label:url"
QString formatNoteLine(const _Entity& note);                  // the note, line breaks as "<br/>"

}  // namespace pim
