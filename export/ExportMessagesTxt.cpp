/*
 * Writes messages as a text table through a QTextStream on an ExportFile. begin() writes the
 * header row, write() appends one row per message, and end() flushes, detaches the stream and
 * commits the file.
 */
#include "ExportMessagesTxt.h"

#include "core/MsgChat.h"

#include <QLocale>

namespace {

// Padded with blanks on the right; a longer value is written whole.
QString column(const QString& value, int width) { return value.leftJustified(width, QLatin1Char(' ')); }

}  // namespace

ExportMessagesTxt::ExportMessagesTxt(const QString& path) : file(path) {}

ExportMessagesTxt::~ExportMessagesTxt() = default;

void ExportMessagesTxt::begin() {
    file.open();
    stream.setDevice(file.device());
    stream.setEncoding(QStringConverter::Utf8);
    stream << column(QStringLiteral("Date"), 30) << column(QStringLiteral("Flag"), 6)
           << column(QStringLiteral("Name"), 40) << "Message\n";
}

void ExportMessagesTxt::write(const _MsgMessage& message) {
    QString text = message.displayText();
    // Line breaks become spaces so each message stays on one row; "a\r\nb" becomes "a b".
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A non-zero item_type leaves the flag column blank; otherwise outgoing messages are marked To
    // and incoming ones From.
    const QString flag = message.item_type != 0  ? QString()
                         : message.is_from_me != 0 ? QStringLiteral("To")
                                                   : QStringLiteral("From");
    // The name column holds the conversation's name, not the sender's; a message without a chat
    // shows Unknown.
    const QString name = message.chat ? message.chat->displayName(false) : QStringLiteral("Unknown");
    // The date uses the system locale's short format, so the same export reads differently on
    // differently set-up machines.
    stream << column(QLocale::system().toString(message.dateTime(), QLocale::ShortFormat), 30) << column(flag, 6)
           << column(name, 40) << text << '\n';
}

void ExportMessagesTxt::end() {
    stream.flush();
    stream.setDevice(nullptr);
    file.commit();
}
