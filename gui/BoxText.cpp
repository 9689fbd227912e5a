/*
 * Builds box texts that remember whether they are plain or rich, and escapes plain text into
 * markup only when it meets rich text or is shown.
 */
#include "BoxText.h"

BoxText::BoxText(const QString& plain) : text_(plain) {}

BoxText::BoxText(const char* plain) : text_(QString::fromUtf8(plain)) {}

BoxText::BoxText(const std::exception& e) : text_(QString::fromUtf8(e.what())) {}

BoxText BoxText::rich(const QString& html) {
    BoxText t(html);
    t.rich_ = true;
    return t;
}

BoxText BoxText::arg(const BoxText& value) const {
    // Both plain: the result stays plain and nothing is escaped yet.
    if (!rich_ && !value.rich_)
        return BoxText(text_.arg(value.text_));
    // Example: rich "<b>%1</b>" with the plain value "a<b" gives "<b>a&lt;b</b>".
    return rich(html().arg(value.html()));
}

BoxText BoxText::arg(const BoxText& a1, const BoxText& a2) const {
    if (!rich_ && !a1.rich_ && !a2.rich_)
        return BoxText(text_.arg(a1.text_, a2.text_));
    return rich(html().arg(a1.html(), a2.html()));
}

QString BoxText::html() const { return rich_ ? text_ : plainToHtml(text_); }

QString plainToHtml(const QString& plain) {
    QString html = plain.toHtmlEscaped();
    // CR LF is replaced before lone CR and LF, so a Windows line break gives one "<br/>", not two.
    html.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    html.replace(QLatin1Char('\r'), QLatin1String("<br/>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return html;
}
