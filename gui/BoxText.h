#pragma once
// The text of a message box, a progress report or an error report. Plain text
// is the default, also for an exception's text: it is escaped once, in html(),
// where it becomes rich text, and its line breaks become "<br/>". Markup only
// comes in through BoxText::rich, for texts that are rich on purpose
// (translated texts with links or pictures); values go into those through
// arg(), which escapes them. So nothing from a device, a file, a peer or the
// user is ever read as markup. A value type: travels from workers by copy.
#include <QString>

#include <exception>

class BoxText {
public:
    BoxText() = default;
    // Implicit by design: plain text is the safe default.
    BoxText(const QString& plain);  // NOLINT
    BoxText(const char* plain);     // NOLINT
    // The exception's text, decoded as UTF-8, as plain text.
    BoxText(const std::exception& e);  // NOLINT

    // Markup meant as markup; only constant or translated texts belong here.
    static BoxText rich(const QString& html);

    // Replaces the lowest-numbered %n marker as QString::arg does, with value
    // as it shows: a plain value inserted into rich text is escaped first.
    // The result is rich when either is.
    BoxText arg(const BoxText& value) const;
    // The two lowest-numbered markers in one pass: %n inside a1 stays.
    BoxText arg(const BoxText& a1, const BoxText& a2) const;

    bool isEmpty() const { return text_.isEmpty(); }
    bool isRich() const { return rich_; }
    // The text as given: plain text, or the markup of a rich text.
    const QString& text() const { return text_; }
    // The text as a rich-text box shows it.
    QString html() const;

private:
    QString text_;
    bool rich_ = false;
};

// plain as rich text: '<', '>', '&' and '"' escaped, each line break (CR LF,
// CR or LF) a "<br/>". The one place where plain text becomes markup.
QString plainToHtml(const QString& plain);
