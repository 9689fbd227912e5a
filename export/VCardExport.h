#pragma once
// Writes contacts into one vCard 3.0 file, one card per contact, in the order
// they are handed over. Every word it writes reads back through VCardImport.
//
// Text values are escaped as vCard 3.0 says ("\\", "\;", "\,"); a value
// holding a line break or another control character is written in
// quoted-printable, so that no value can begin a line of its own.
#include "AbsFormatExport.h"

#include "core/Contact.h"

#include "ExportFile.h"

class VCardExport : public AbsFormatExport<pim::_Contact const> {
public:
    explicit VCardExport(const QString& path);
    // Starts the file (written aside); throws "create file error. %1".
    void begin() override;
    // Appends the contact's card.
    void write(const pim::_Contact& contact) override;
    // Puts the file in place; throws "write file error. %1" when a write
    // failed (a full disk). Without end() the path keeps what it had.
    void end() override;

    // The card of one contact, the bytes that write() appends.
    static QByteArray card(const pim::_Contact& contact);

private:
    ExportFile file_;
};
