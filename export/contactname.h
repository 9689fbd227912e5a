#pragma once
// The name a contact file's reader gives a contact whose name fields are
// empty, so that a card or row with a company, e-mail or phone is not lost.
#include "core/Contact.h"

namespace contactname {

// The first non-empty of: the company, the first e-mail address, the first
// phone number (each trimmed); empty when the contact has none of them.
QString fallbackFullName(const pim::_Contact& contact);

}  // namespace contactname
