#pragma once
// The real message box for a box the recorder caught: built as the program
// builds it, read back as the user reads it, and grabbed to a PNG.
#include "gui/MessageBoxes.h"
#include "tests/gui/MessageBoxRecorder.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace realbox {

inline std::unique_ptr<QMessageBox> build(const ShownBox& shown) {
    // The recorder holds the rich text the box shows.
    return makeMessageBox(shown.icon, BoxText::rich(shown.text), shown.buttons);
}

// The box's text as its label lays it out.
inline QString labelHtml(const QMessageBox& box) {
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    return label && label->textFormat() == Qt::RichText ? label->text() : QString();
}

// The text as the user reads it, its lines separated by "\n".
inline QString shownText(const QMessageBox& box) {
    QTextDocument doc;
    doc.setHtml(labelHtml(box));
    return doc.toPlainText();
}

// The size each picture of the text is laid out at, in text order. A picture
// that does not load is laid out at the size of Qt's small stand-in icon.
inline QList<QSize> pictureSizes(const QMessageBox& box) {
    QTextDocument doc;
    doc.setHtml(labelHtml(box));
    QList<QSize> sizes;
    QTextObjectInterface* images = doc.documentLayout()->handlerForObject(QTextFormat::ImageObject);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                sizes << images->intrinsicSize(&doc, it.fragment().position(), it.fragment().charFormat()).toSize();
    return sizes;
}

// The box as the user sees it (shown, so that it takes the size it shows
// at), also saved as $QV_GRAB_DIR/name when that is set.
inline QPixmap grab(QMessageBox& box, const QString& name) {
    box.show();
    const QPixmap shot = box.grab();
    box.hide();
    if (const QString dir = qEnvironmentVariable("QV_GRAB_DIR"); !dir.isEmpty())
        shot.save(QDir(dir).filePath(name));
    return shot;
}

}  // namespace realbox
