#pragma once
// Prints a list of messages as chat bubbles through the print preview dialog
// (GUI thread). Without an installed printer the preview still opens and
// prints to PDF. The messages stay owned by the caller's store.
#include <QList>
#include <QObject>

class QPrinter;
struct _MsgMessage;

class MMSPrinter : public QObject {
    Q_OBJECT
public:
    explicit MMSPrinter(QObject* parent = nullptr);
    ~MMSPrinter() override;

    // Keeps the messages in the message order and runs the preview dialog modally.
    void print(QList<_MsgMessage*> messages);
    // Keeps the messages in the message order.
    void setMessages(QList<_MsgMessage*> messages);

public slots:
    // Paints every kept message from page 1; the preview asks again for
    // every rendering and for the print itself.
    void onPaintRequested(QPrinter* printer);

private:
    QList<_MsgMessage*> messages;
};
