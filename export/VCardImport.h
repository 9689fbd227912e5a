#pragma once
// Reads contacts from a vCard file (2.1, 3.0 and what phones and mail
// programs write in between). The whole file is read and parsed by open();
// next() builds one contact per card.
//
// Names follow the standard order (family;given;additional;prefix;suffix). A
// card without a usable N takes its full name from FN, then its company,
// e-mail or phone; a card with none of them gets an empty full name.
#include "AbsImport.h"
#include "VCardProperty.h"

class VCardImport : public AbsImport {
public:
    void open(const QString& path) override;
    int count() override;
    bool hasNext() override;
    pim::_Contact next() override;
    void close() override;

    // The contact of one parsed card.
    static pim::_Contact contact(const VCard& card);

private:
    QList<VCard> cards_;
    qsizetype cursor_ = 0;
};
