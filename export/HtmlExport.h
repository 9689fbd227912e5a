#pragma once
// Contacts as one XHTML page, one block per contact, with each contact's
// picture as a JPEG file in a "photos" folder beside the page. The list lines
// are the contact card's (core/ContactLines.h); every text taken from a
// contact is escaped. Photo files are numbered per block, so contacts that
// share an id (new ones all have 0) never share a picture.
#include "AbsFormatExport.h"
#include "ExportFile.h"

#include "core/Contact.h"

#include <QDir>

class HtmlExport : public AbsFormatExport<pim::_Contact const> {
public:
    // The page is written at path; "photos" beside it is created at once.
    explicit HtmlExport(const QString& path);
    // Starts the page (written aside) and copies the placeholder portrait;
    // throws "create file error. %1".
    void begin() override;
    void write(const pim::_Contact& contact) override;
    // Ends and puts the page in place; throws "write file error. %1" when a
    // write failed. Without end() the path keeps what it had.
    void end() override;

    // The block of one contact; saves its photo under photos/<number>.jpg.
    QString block(const pim::_Contact& contact, int number) const;

private:
    ExportFile file_;
    QDir photos_;
    int blocks_ = 0;
};
