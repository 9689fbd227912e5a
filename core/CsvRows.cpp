#include "CsvRows.h"

#include <QDebug>
#include <QStringDecoder>

#include <stdexcept>

namespace {

constexpr qint64 kChunk = 16 * 1024;

// Bytes of a device in chunks. Bytes are peeked and only the ones used are
// consumed, so the device stands right after the record when a read returns,
// exactly as if it had been read byte by byte.
class ByteSource {
public:
    ByteSource(QIODevice& device, const char* what) : device_(device), what_(what) {}
    ~ByteSource() { flush(); }
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Next byte into c; false at the end of the data; throws on a read error.
    bool next(char& c) {
        if (pos_ == len_ && !fill())
            return false;
        c = buf_[pos_++];
        return true;
    }
    // Up to n bytes without consuming them.
    QByteArray peek(qint64 n) {
        QByteArray bytes(n, Qt::Uninitialized);
        const qint64 got = device_.peek(bytes.data(), n);
        if (got < 0)
            fail();
        bytes.truncate(got);
        return bytes;
    }
    void skip(qint64 n) { device_.skip(n); }

private:
    bool fill() {
        flush();
        len_ = device_.peek(buf_, kChunk);
        if (len_ < 0) {
            len_ = 0;
            fail();
        }
        return len_ > 0;
    }
    void flush() {
        if (pos_ > 0)
            device_.skip(pos_);
        pos_ = len_ = 0;
    }
    [[noreturn]] void fail() {
        const QString error = device_.errorString();
        qDebug("%s::error:%s", what_, qUtf8Printable(error));
        throw std::runtime_error(error.toUtf8().toStdString());
    }

    QIODevice& device_;
    const char* what_;
    char buf_[kChunk];
    qint64 pos_ = 0;
    qint64 len_ = 0;
};

QString decodeField(const QByteArray& bytes) {
    QByteArrayView field(bytes);
    const qsizetype nul = field.indexOf('\0');
    if (nul >= 0)
        field.truncate(nul);
    // QString::fromUtf8 drops a leading byte-order mark; a field keeps it
    // unless the reader was told to skip it.
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    if (field.startsWith(QByteArrayView(kBom, 3))) {
        QStringDecoder keepBom(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return keepBom.decode(field);
    }
    return QString::fromUtf8(field);
}

}  // namespace

QString csvQuote(const QString& field) {
    QString out = field;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    const bool quote = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('\n')) ||
                       field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('"'));
    return quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

QString csvQuoteAlways(const QString& field) {
    QString out = field;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

namespace {

bool looksLikePhoneNumber(const QString& text) {
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!QStringLiteral(" +-().#*/").contains(c))
            return false;
    }
    return digit;
}

bool needsFormulaGuard(QStringView cell) {
    for (; !cell.isEmpty() && cell.front() == QLatin1Char('\''); cell = cell.mid(1)) {
    }
    if (cell.isEmpty())
        return false;
    switch (cell.front().unicode()) {
    case '=':
    case '@':
    case '\t':
    case '\r':
        return true;
    case '+':
    case '-':
        // "+44 20 7946 0000" is a number to keep as written, not a formula to defuse.
        return !looksLikePhoneNumber(cell.toString());
    default:
        return false;
    }
}

}  // namespace

QString csvGuardFormula(const QString& cell) {
    return needsFormulaGuard(cell) ? QLatin1Char('\'') + cell : cell;
}

QString csvUnguardFormula(const QString& cell) {
    return cell.startsWith(QLatin1Char('\'')) && needsFormulaGuard(QStringView(cell).mid(1)) ? cell.mid(1) : cell;
}

namespace {

// The quoting rules, shared by the row reader and the record counter so that
// both always agree where a record ends: a field's first quote opens quotes;
// inside them a doubled quote is one quote and a single one closes them; any
// later quote of the field is text.
class CsvScanner {
public:
    enum Action { Text, QuoteText, FieldEnd, RecordEnd, Skip };

    // What c does; for Text and QuoteText the field gains c or '"'.
    Action step(char c) {
        if (c == '"') {
            if (!quoted_) {
                quoted_ = inQuotes_ = true;
                return Skip;
            }
            if (inQuotes_) {
                pending_ = !pending_;
                return pending_ ? Skip : QuoteText;
            }
            return QuoteText;
        }
        if (inQuotes_) {
            if (!pending_)
                return Text;
            inQuotes_ = pending_ = false;  // the quote before c closed the quoted part
        }
        if (c == ',' || c == '\n') {
            quoted_ = inQuotes_ = pending_ = false;
            return c == ',' ? FieldEnd : RecordEnd;
        }
        return c == '\r' ? Skip : Text;
    }

private:
    bool quoted_ = false;
    bool inQuotes_ = false;
    bool pending_ = false;
};

}  // namespace

bool utf8CSVRow(QStringList& record, QIODevice* device, bool skipBom) {
    ByteSource in(*device, "utf8CSVRow");
    if (skipBom) {
        const QByteArray head = in.peek(3);
        if (head.isEmpty())
            return false;
        if (head == QByteArrayLiteral("\xEF\xBB\xBF"))
            in.skip(3);
    }

    QByteArray field;
    CsvScanner scanner;
    for (char c;;) {
        if (!in.next(c)) {
            record << decodeField(field);
            return false;
        }
        switch (scanner.step(c)) {
        case CsvScanner::Text: field += c; break;
        case CsvScanner::QuoteText: field += '"'; break;
        case CsvScanner::FieldEnd:
            record << decodeField(field);
            field.clear();
            break;
        case CsvScanner::RecordEnd: record << decodeField(field); return true;
        case CsvScanner::Skip: break;
        }
    }
}

int totalRecords(QIODevice* device) {
    ByteSource in(*device, "totalRecords");
    int records = 0;
    CsvScanner scanner;
    for (char c; in.next(c);)
        if (scanner.step(c) == CsvScanner::RecordEnd)
            ++records;
    return records;
}

QHash<QString, int> csvColumnIndex(const QStringList& header) {
    QHash<QString, int> index;
    for (int i = 0; i < header.size(); ++i)
        index.insert(header.at(i), i);
    return index;
}

QString csvFieldByName(const QHash<QString, int>& index, const QStringList& record, const QString& name,
                       const QString& defaultValue) {
    const auto it = index.constFind(name);
    if (it == index.constEnd())
        return defaultValue;
    const int i = it.value();
    return i >= 0 && i < record.size() ? record.at(i) : defaultValue;
}

bool readCsvRowMinColumns(QStringList& record, QIODevice* device, int minColumns) {
    for (;;) {
        if (!utf8CSVRow(record, device, true))
            return false;
        if (record.size() >= minColumns)
            return true;
        record.clear();
    }
}
