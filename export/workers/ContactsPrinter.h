#pragma once
// Prints contacts as business cards through the toolkit's print preview
// (ContactCardPainter). Lives on the GUI thread while its preview is open.
#include "core/Contact.h"

#include <QList>
#include <QObject>

class QPrinter;

class ContactsPrinter : public QObject {
    Q_OBJECT
public:
    explicit ContactsPrinter(QObject* parent = nullptr);
    // Keeps the contacts and runs the print preview; returns when it closes.
    void print(const QList<pim::_Contact>& contacts);

public slots:
    // Paints every kept contact onto printer, anew at each call.
    void onPaintRequested(QPrinter* printer);

private:
    QList<pim::_Contact> contacts_;
};
