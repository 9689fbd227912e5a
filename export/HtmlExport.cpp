/*
 * Writes contacts as one HTML page with an inline style sheet. begin() opens the ExportFile,
 * copies the placeholder portrait into the photos folder and writes the head. write() numbers each
 * contact and appends its block, and end() closes the page and commits it. block() builds the
 * markup and, as it does so, saves the contact's decoded picture under the block number.
 */
#include "HtmlExport.h"

#include "BuildConfig.h"
#include "core/ContactLines.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

// An empty group yields nothing, so a contact with no phones gets no Phone heading; formatted
// lines are inserted unchanged.
QString list(const QString& label, const QList<pim::_Entity>& entities, QString (*format)(const pim::_Entity&)) {
    if (entities.isEmpty())
        return {};
    QString out = QStringLiteral("<div style=\"margin-bottom:20px;\">\r\n<h2 class=\"ent_group\">") + label +
                  QStringLiteral("</h2>\r\n<ul class=\"ent_list\">\r\n");
    for (const pim::_Entity& e : entities)
        out += QStringLiteral("<li>") + format(e) + QStringLiteral("</li>\r\n");
    return out + QStringLiteral("</ul>\r\n</div>\r\n");
}

}  // namespace

HtmlExport::HtmlExport(const QString& path)
    : file_(path), photos_(QFileInfo(path).absoluteDir().absoluteFilePath(QStringLiteral("photos"))) {
    photos_.mkpath(QStringLiteral("."));
}

void HtmlExport::begin() {
    file_.open();
    // QFile::copy does not overwrite and its result is not checked, so a contact.png left by an
    // earlier export stays.
    QFile::copy(QStringLiteral(":/res/empty_contact.png"), photos_.filePath(QStringLiteral("contact.png")));
    const QString head =
        QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
                       "<head>\r\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
                       "<title>%1</title>\r\n"
                       "<style type=\"text/css\">\r\n"
                       ".photo{float:left;margin:5px;border:1px solid #A9A9A9;}\r\n"
                       ".ct_name{font-size:24px;font-weight:bold;font-style:italic;margin-bottom:20px;}\r\n"
                       ".ent_group{padding:0;margin:0;font-size:20px; font-weight:bold; font-style:italic}\r\n"
                       ".ent_list{margin:0; padding:0; list-style:none; font-size:18px}\r\n"
                       "</style></head>\r\n"
                       "<body style=\"background-color:#F1F5FB\">\r\n")
            .arg(QCoreApplication::translate("QObject", buildconfig::productName).toHtmlEscaped());
    // The head goes to the device as UTF-8 bytes, matching the charset it declares; the body is
    // written the same way.
    file_.device()->write(head.toUtf8());
}

// Pre-increment numbers blocks from 1, so the first contact's picture is photos/1.jpg.
void HtmlExport::write(const pim::_Contact& contact) { file_.device()->write(block(contact, ++blocks_).toUtf8()); }

void HtmlExport::end() {
    file_.device()->write("</body></html>");
    file_.commit();
}

QString HtmlExport::block(const pim::_Contact& contact, int number) const {
    // value() gives an empty list for a kind the contact lacks, so every group below can be asked
    // for unconditionally.
    const auto entities = [&contact](int kind) { return contact.entities.value(kind); };
    QString out = QStringLiteral("<div style=\"margin-bottom:50px;\">\r\n");

    // Only the first photo entity is used: its data15 bytes are tried as JPEG, then PNG, and
    // whatever decodes is saved again as JPEG. Data that decodes as neither keeps the placeholder.
    QString photo = QStringLiteral("contact.png");
    if (const QList<pim::_Entity> pictures = entities(pim::ENTITY_PHOTO); !pictures.isEmpty()) {
        const QByteArray bytes = pictures.first().data.value(QStringLiteral("data15")).toByteArray();
        QImage image;
        if (image.loadFromData(bytes, "JPEG") || image.loadFromData(bytes, "PNG")) {
            photo = QStringLiteral("%1.jpg").arg(number);
            image.save(photos_.filePath(photo), "JPEG");
        }
    }
    out += QStringLiteral("<img class=\"photo\" src=\"photos/%1\" width=\"128\" />\r\n").arg(photo);

    QString name = contact.fullName.toHtmlEscaped();
    const QList<pim::_Entity> nicknames = entities(pim::ENTITY_NICKNAME);
    // Only the first nickname is shown, quoted on its own line, and only when its data1 is
    // non-empty.
    if (!nicknames.isEmpty() && !nicknames.first().text(QStringLiteral("data1")).isEmpty())
        name += QStringLiteral("<br/>&quot;") + nicknames.first().text(QStringLiteral("data1")).toHtmlEscaped() +
                QStringLiteral("&quot;");
    const QList<pim::_Entity> organizations = entities(pim::ENTITY_ORGANIZATION);
    if (!organizations.isEmpty()) {
        const pim::_Entity& org = organizations.first();
        // From the first organization, data4, data5 and data1 are appended in that order, each
        // with its own separator, and an empty part drops its separator too. Example: data4 "A",
        // empty data5 and data1 "B" give name + "<br/>A<br/>B".
        for (const auto& [key, before] : {std::pair{"data4", "<br/>"}, {"data5", " - "}, {"data1", "<br/>"}}) {
            const QString part = org.text(QLatin1String(key));
            if (!part.isEmpty())
                name += QLatin1String(before) + part.toHtmlEscaped();
        }
    }
    // The clear:both div ends the float of the photo, so the lists start below both the photo and
    // the name.
    out += QStringLiteral("<div class=\"ct_name\">\r\n") + name +
           QStringLiteral("\r\n</div><div style=\"clear:both\"></div>\r\n");

    out += list(QStringLiteral("Phone:"), entities(pim::ENTITY_PHONE), pim::formatPhoneLine);
    out += list(QStringLiteral("E-Mail:"), entities(pim::ENTITY_EMAIL), pim::formatEmailLine);
    out += list(QStringLiteral("Date:"), entities(pim::ENTITY_EVENT), pim::formatEventLine);
    out += list(QStringLiteral("IM:"), entities(pim::ENTITY_IM), pim::formatImLine);
    // The first organization is already under the name, so only the rest are listed; mid(1) of a
    // list of one or none is empty, and the group is dropped.
    out += list(QStringLiteral("Organization:"), organizations.mid(1), pim::formatOrganizationLine);
    out += list(QStringLiteral("Relationship:"), entities(pim::ENTITY_RELATION), pim::formatRelationLine);
    out += list(QStringLiteral("Address:"), entities(pim::ENTITY_ADDRESS), pim::formatAddressLine);
    out += list(QStringLiteral("Website:"), entities(pim::ENTITY_WEBSITE), pim::formatWebsiteLine);
    out += list(QStringLiteral("Notes:"), entities(pim::ENTITY_NOTE), pim::formatNoteLine);
    return out + QStringLiteral("</div>\r\n");
}
