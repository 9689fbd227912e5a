#pragma once
// Contacts for the writer and reader tests, and a canonical text of a contact
// that ignores what a file format cannot carry (ids, empty fields).
#include "TestHelpers.h"
#include "core/Contact.h"

#include <QStringList>

#include <sys/resource.h>

namespace contactfixture {

pim::_Entity entity(std::initializer_list<std::pair<const char*, QVariant>> fields);
pim::_Contact contact(const QString& fullName, std::initializer_list<std::pair<int, pim::_Entity>> entities);

// One line per non-empty field: "kind/index/key=value"; type codes as numbers,
// pictures as hex, dates as ISO text.
QStringList canonical(const pim::_Contact& c);

// n contacts "Person 1" to "Person n", each with a mobile number "555-i" and,
// when noteLength > 0, a note of that many characters.
QList<pim::_Contact> people(int n, int noteLength = 0);

// A contact with every entity kind, non-ASCII text, line breaks in the note
// and the street, a photo, and a second entity of several kinds.
pim::_Contact everyKind();

using testutil::runPython;

// A full disk for this process while in scope: files cannot grow past bytes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

}  // namespace contactfixture
