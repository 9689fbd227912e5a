#include "ExportMessagesCsv.h"

#include "core/CsvRows.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"

namespace {

QString cell(const QString& value) { return csvQuote(csvGuardFormula(value)); }

}  // namespace

ExportMessagesCsv::ExportMessagesCsv(const QString& path) : file(path) {}

ExportMessagesCsv::~ExportMessagesCsv() = default;

void ExportMessagesCsv::begin() {
    file.open();
    stream.setDevice(file.device());
    stream.setEncoding(QStringConverter::Utf8);
    stream << "date,send,person,number,content\n";
}

void ExportMessagesCsv::write(const _MsgMessage& message) {
    QString person;
    QString number;
    if (const _MsgChat* chat = message.chat) {
        if (chat->isGroup()) {
            person = number = chat->chat_identifier;
        } else if (!chat->participants.isEmpty()) {
            const _MsgHandle* h = *chat->participants.cbegin();
            if (h) {
                person = h->_ct_name;
                number = h->id;
            }
        }
    }
    stream << message.dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << ','
           << (message.is_from_me != 0 ? '1' : '0') << ',' << cell(person) << ',' << cell(number) << ','
           << cell(message.displayText()) << '\n';
}

void ExportMessagesCsv::end() {
    stream.flush();
    stream.setDevice(nullptr);
    file.commit();
}
