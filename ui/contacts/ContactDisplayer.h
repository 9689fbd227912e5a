#pragma once
// The read-only contact card beside the contact list: photo, name block and
// one section per kind of data. It keeps its own copy of the shown contact,
// so a refresh of the page's list never leaves it on a freed one. Every
// contact value is shown as plain text or escaped before it joins markup.
// GUI thread only.
#include "core/Contact.h"

#include <QScrollArea>

class QVBoxLayout;

class ContactDisplayer : public QScrollArea {
    Q_OBJECT
public:
    using LineFormatter = QString (*)(const pim::_Entity&);

    explicit ContactDisplayer(QWidget* parent = nullptr);

    // Empties the card.
    void clear();
    // Rebuilds the card for a copy of contact.
    void showContact(const pim::_Contact* contact);
    void addSection(const QString& title, const QList<pim::_Entity>& entities, LineFormatter formatter);

    // The file name the photo is saved under: safeFileName(fullName) (or
    // "contact" when nothing is left) with the suffix of the picture's real
    // format (".jpg" or ".png").
    static QString photoFileName(const pim::_Contact& contact);
    // Writes the first photo's bytes to path; false after a warning box.
    bool savePhoto(const QString& path) const;

    pim::_Contact contact;
    QWidget* contentWidget = nullptr;
    QVBoxLayout* mainLayout = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
